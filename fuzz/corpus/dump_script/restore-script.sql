--
-- PostgreSQL database dump
--

\restrict C3uz43vrW5aVxMqH8vICCdAT2ic7xuhnuUykPW3lh9BOGLFxC0sEt8m6RwbIHOL

SET standard_conforming_strings = on;
SELECT pg_catalog.set_config('search_path', '', false);

--
-- Name: tst o'x "q" [k]]; Type: SCHEMA; Schema: -; Owner: -
--

CREATE SCHEMA "tst o'x ""q"" [k]]";

/* a /* nested */ comment; CREATE SCHEMA no */
CREATE TABLE "tst o'x ""q"" [k]]"."Tab Le" (
    a integer DEFAULT E'it\'s; CREATE SCHEMA no;'
);

CREATE TABLE "tst o'x ""q"" [k]]".bonoprb (
    a integer NOT NULL,
    b character varying(60) DEFAULT 'x;
CREATE SCHEMA otra;
CREATE TABLE otra.t (a int)'::character varying
);

CREATE FUNCTION "tst o'x ""q"" [k]]".f() RETURNS integer
    LANGUAGE sql AS $_$SELECT 1; CREATE TABLE no.t ()$_$;

\unrestrict C3uz43vrW5aVxMqH8vICCdAT2ic7xuhnuUykPW3lh9BOGLFxC0sEt8m6RwbIHOL
