// What the PostgreSQL backend needs in its database, created once (and again
// when its version changes): the unaccent extension, the case- and
// accent-blind ICU collation, the master schema with the registries of
// databases and sessions, the SQL Server functions and the catalog functions.
#include <QString>

namespace db {

// A const at namespace scope has internal linkage in C++, so extern is what lets other source
// files link to this number and to the script below. Raise it with every edit to the script: a
// database already set up under the same number has no reason to run the script again and would
// keep its old functions.
extern const int kPgBootstrapVersion = 9;

// The script has to survive a second run over a live database, so each statement tolerates what is
// already there: IF NOT EXISTS, CREATE OR REPLACE, or a caught duplicate_object for the collation.
// IF NOT EXISTS leaves an existing table as it is, so a new column in a registry needs its own
// ALTER TABLE. CREATE OR REPLACE cannot change the columns a function returns, which is why
// vk_columns is dropped first. Order matters too: PostgreSQL normally checks SQL function bodies
// on creation, so vk_typedesc must precede vk_columns and vk_typename must precede vk_typeinfo.
extern const char* const kPgBootstrap = R"SQL(
CREATE EXTENSION IF NOT EXISTS unaccent SCHEMA public;
DO $$ BEGIN
  CREATE COLLATION public.vk_ci_ai (provider = icu, locale = 'und-u-ks-level1', deterministic = false);
EXCEPTION WHEN duplicate_object THEN NULL; END $$;
CREATE SCHEMA IF NOT EXISTS master;
CREATE TABLE IF NOT EXISTS master.vk_meta (key text PRIMARY KEY, value text);
CREATE TABLE IF NOT EXISTS master.vk_databases (dbid serial PRIMARY KEY, name text NOT NULL, dbcollation text,
  filename text, crdate timestamp(3));
CREATE UNIQUE INDEX IF NOT EXISTS vk_databases_name ON master.vk_databases (lower(name));
CREATE TABLE IF NOT EXISTS master.vk_sessions (spid serial PRIMARY KEY, hostname text, hostprocess text,
  program_name text, nt_username text, loginame text, dbname text, login_time timestamp(3), backend_pid integer);

CREATE OR REPLACE FUNCTION public.vk_int(text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN $1 IS NULL THEN NULL WHEN btrim($1) = '' THEN 0 ELSE trunc(btrim($1)::numeric)::integer END $$;
CREATE OR REPLACE FUNCTION public.vk_isnumeric(text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN btrim($1) <> '' AND ($1 COLLATE "C") ~ '^\s*[$€£¥]?\s*[-+]?\s*[$€£¥]?([0-9,]*\.?[0-9,]*|([0-9,]*[0-9][0-9,]*\.?[0-9]*|\.[0-9]+)[eEdD][-+]?[0-9]+)\s*$'
    THEN 1 ELSE 0 END $$;
CREATE OR REPLACE FUNCTION public.vk_num(text) RETURNS numeric LANGUAGE plpgsql IMMUTABLE AS $$
  BEGIN
    IF $1 IS NULL THEN RETURN NULL; END IF;
    IF btrim($1) = '' THEN RETURN 0; END IF;
    RETURN btrim($1)::numeric;
  EXCEPTION WHEN invalid_text_representation THEN
    RAISE EXCEPTION 'Conversion failed when converting the varchar value ''%'' to data type int.', $1
      USING ERRCODE = '22018';
  END $$;
CREATE OR REPLACE FUNCTION public.vk_gettoken(integer, text, text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN $1 IS NULL OR $2 IS NULL THEN NULL WHEN $1 < 0 THEN ''
    WHEN $3 IS NULL OR $3 = '' THEN CASE WHEN $1 = 0 THEN $2 ELSE '' END
    ELSE split_part($2 COLLATE "C", $3 COLLATE "C", $1 + 1) END $$;
CREATE OR REPLACE FUNCTION public.vk_dateadd(text, numeric, timestamp) RETURNS timestamp(3) LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE $1
    WHEN 'year' THEN $3 + trunc($2)::int * interval '1 year'
    WHEN 'quarter' THEN $3 + trunc($2)::int * interval '3 month'
    WHEN 'month' THEN $3 + trunc($2)::int * interval '1 month'
    WHEN 'week' THEN $3 + trunc($2)::int * interval '7 day'
    WHEN 'hour' THEN $3 + trunc($2)::bigint * interval '1 hour'
    WHEN 'minute' THEN $3 + trunc($2)::bigint * interval '1 minute'
    WHEN 'second' THEN $3 + trunc($2)::bigint * interval '1 second'
    WHEN 'millisecond' THEN $3 + trunc($2)::bigint * interval '1 millisecond'
    ELSE $3 + trunc($2)::int * interval '1 day' END $$;
CREATE OR REPLACE FUNCTION public.vk_datediff(text, timestamp, timestamp) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE $1
    WHEN 'year' THEN extract(year FROM $3)::bigint - extract(year FROM $2)::bigint
    WHEN 'quarter' THEN (extract(year FROM $3) * 4 + extract(quarter FROM $3))::bigint - (extract(year FROM $2) * 4 + extract(quarter FROM $2))::bigint
    WHEN 'month' THEN (extract(year FROM $3) * 12 + extract(month FROM $3))::bigint - (extract(year FROM $2) * 12 + extract(month FROM $2))::bigint
    WHEN 'week' THEN (to_char($3, 'J')::bigint + 1) / 7 - (to_char($2, 'J')::bigint + 1) / 7
    WHEN 'hour' THEN ($3::date - $2::date)::bigint * 24 + extract(hour FROM $3)::bigint - extract(hour FROM $2)::bigint
    WHEN 'minute' THEN (($3::date - $2::date)::bigint * 24 + extract(hour FROM $3)::bigint - extract(hour FROM $2)::bigint) * 60
         + extract(minute FROM $3)::bigint - extract(minute FROM $2)::bigint
    WHEN 'second' THEN ((($3::date - $2::date)::bigint * 24 + extract(hour FROM $3)::bigint - extract(hour FROM $2)::bigint) * 60
         + extract(minute FROM $3)::bigint - extract(minute FROM $2)::bigint) * 60
         + floor(extract(second FROM $3))::bigint - floor(extract(second FROM $2))::bigint
    WHEN 'millisecond' THEN round(extract(epoch FROM $3 - $2) * 1000)::bigint
    ELSE ($3::date - $2::date)::bigint END $$;
CREATE OR REPLACE FUNCTION public.vk_datepart(text, timestamp) RETURNS integer LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE $1
    WHEN 'year' THEN extract(year FROM $2)::int WHEN 'quarter' THEN extract(quarter FROM $2)::int
    WHEN 'month' THEN extract(month FROM $2)::int WHEN 'dayofyear' THEN extract(doy FROM $2)::int
    WHEN 'weekday' THEN extract(dow FROM $2)::int + 1
    WHEN 'week' THEN ((to_char($2, 'J')::int + 1) / 7 - (to_char(date_trunc('year', $2), 'J')::int + 1) / 7 + 1)
    WHEN 'hour' THEN extract(hour FROM $2)::int WHEN 'minute' THEN extract(minute FROM $2)::int
    WHEN 'second' THEN floor(extract(second FROM $2))::int
    WHEN 'millisecond' THEN (extract(milliseconds FROM $2)::int % 1000)
    ELSE extract(day FROM $2)::int END $$;
CREATE OR REPLACE FUNCTION public.vk_datestyle(timestamp, integer) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE $2
    WHEN 1 THEN to_char($1, 'MM/DD/YY') WHEN 101 THEN to_char($1, 'MM/DD/YYYY')
    WHEN 3 THEN to_char($1, 'DD/MM/YY') WHEN 103 THEN to_char($1, 'DD/MM/YYYY')
    WHEN 4 THEN to_char($1, 'DD.MM.YY') WHEN 104 THEN to_char($1, 'DD.MM.YYYY')
    WHEN 5 THEN to_char($1, 'DD-MM-YY') WHEN 105 THEN to_char($1, 'DD-MM-YYYY')
    WHEN 8 THEN to_char($1, 'HH24:MI:SS') WHEN 108 THEN to_char($1, 'HH24:MI:SS') WHEN 24 THEN to_char($1, 'HH24:MI:SS')
    WHEN 14 THEN to_char($1, 'HH24:MI:SS:MS') WHEN 114 THEN to_char($1, 'HH24:MI:SS:MS')
    WHEN 12 THEN to_char($1, 'YYMMDD') WHEN 112 THEN to_char($1, 'YYYYMMDD') WHEN 23 THEN to_char($1, 'YYYY-MM-DD')
    WHEN 20 THEN to_char($1, 'YYYY-MM-DD HH24:MI:SS') WHEN 120 THEN to_char($1, 'YYYY-MM-DD HH24:MI:SS')
    WHEN 21 THEN to_char($1, 'YYYY-MM-DD HH24:MI:SS.MS') WHEN 121 THEN to_char($1, 'YYYY-MM-DD HH24:MI:SS.MS')
    ELSE to_char($1, 'Mon ') || lpad(extract(day FROM $1)::int::text, 2) || to_char($1, ' YYYY ')
      || lpad(to_char($1, 'FMHH12'), 2) || to_char($1, ':MIAM') END $$;
CREATE OR REPLACE FUNCTION public.vk_todatetime(text) RETURNS timestamp(3) LANGUAGE sql STABLE AS $$
  SELECT $1::timestamp(3) $$;
CREATE OR REPLACE FUNCTION public.vk_todatetime(text, integer) RETURNS timestamp(3) LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN $2 IN (3, 103, 4, 104, 5, 105) THEN to_timestamp($1, 'DD/MM/YYYY HH24:MI:SS')::timestamp(3)
              ELSE $1::timestamp(3) END $$;
CREATE OR REPLACE FUNCTION public.vk_charindex(text, text, integer DEFAULT 1) RETURNS integer LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN $1 IS NULL OR $2 IS NULL THEN NULL
    WHEN strpos(lower(public.unaccent(substr($2, greatest($3, 1)))), lower(public.unaccent($1))) = 0 THEN 0
    ELSE strpos(lower(public.unaccent(substr($2, greatest($3, 1)))), lower(public.unaccent($1))) + greatest($3, 1) - 1 END $$;

CREATE OR REPLACE FUNCTION public.vk_typedesc(decl text, fmt text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT lower(COALESCE(NULLIF(decl, ''), CASE
    WHEN fmt LIKE 'character varying(%' THEN 'varchar' || substr(fmt, 18)
    WHEN fmt = 'character varying' OR fmt = 'text' THEN 'text'
    WHEN fmt LIKE 'character(%' THEN 'char' || substr(fmt, 10)
    WHEN fmt LIKE 'timestamp%' OR fmt = 'date' THEN 'datetime'
    WHEN fmt LIKE 'numeric(%' THEN 'decimal' || substr(fmt, 8)
    WHEN fmt = 'double precision' THEN 'float'
    WHEN fmt = 'bytea' THEN 'image'
    WHEN fmt = 'integer' THEN 'int'
    ELSE fmt END)) $$;
CREATE OR REPLACE FUNCTION public.vk_typename(t text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE split_part(t, '(', 1) WHEN 'integer' THEN 'int' WHEN 'sysname' THEN 'nvarchar' ELSE split_part(t, '(', 1) END $$;
CREATE OR REPLACE FUNCTION public.vk_typeinfo(t text, what text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$
  WITH p AS (SELECT public.vk_typename(t) AS b,
                    NULLIF(split_part(split_part(split_part(t, '(', 2), ')', 1), ',', 1), '') AS a1,
                    NULLIF(split_part(split_part(split_part(t, '(', 2), ')', 1), ',', 2), '') AS a2)
  SELECT CASE what
   WHEN 'xtype' THEN CASE b WHEN 'int' THEN 56 WHEN 'smallint' THEN 52 WHEN 'tinyint' THEN 48 WHEN 'bigint' THEN 127
     WHEN 'bit' THEN 104 WHEN 'decimal' THEN 106 WHEN 'numeric' THEN 108 WHEN 'money' THEN 60 WHEN 'float' THEN 62
     WHEN 'real' THEN 59 WHEN 'datetime' THEN 61 WHEN 'smalldatetime' THEN 58 WHEN 'varchar' THEN 167 WHEN 'char' THEN 175
     WHEN 'nvarchar' THEN 231 WHEN 'nchar' THEN 239 WHEN 'text' THEN 35 WHEN 'ntext' THEN 99 WHEN 'image' THEN 34
     WHEN 'varbinary' THEN 165 WHEN 'binary' THEN 173 WHEN 'uniqueidentifier' THEN 36 ELSE 167 END
   WHEN 'length' THEN CASE b WHEN 'int' THEN 4 WHEN 'smallint' THEN 2 WHEN 'tinyint' THEN 1 WHEN 'bigint' THEN 8
     WHEN 'bit' THEN 1 WHEN 'decimal' THEN 13 WHEN 'numeric' THEN 13 WHEN 'money' THEN 8 WHEN 'float' THEN 8
     WHEN 'real' THEN 4 WHEN 'datetime' THEN 8 WHEN 'smalldatetime' THEN 4 WHEN 'text' THEN 16 WHEN 'ntext' THEN 16
     WHEN 'image' THEN 16 WHEN 'uniqueidentifier' THEN 16
     ELSE CASE WHEN a1 = 'max' THEN -1 WHEN b IN ('nvarchar', 'nchar') THEN 2 * a1::int ELSE COALESCE(a1::int, 0) END END
   WHEN 'chars' THEN CASE WHEN b IN ('varchar', 'char', 'nvarchar', 'nchar') THEN CASE WHEN a1 = 'max' THEN -1 ELSE a1::int END
     WHEN b = 'text' THEN 2147483647 WHEN b = 'ntext' THEN 1073741823 END
   WHEN 'prec' THEN CASE b WHEN 'decimal' THEN COALESCE(a1::int, 18) WHEN 'numeric' THEN COALESCE(a1::int, 18)
     WHEN 'int' THEN 10 WHEN 'smallint' THEN 5 WHEN 'bigint' THEN 19 WHEN 'float' THEN 53 WHEN 'datetime' THEN 23 END
   WHEN 'scale' THEN CASE b WHEN 'decimal' THEN COALESCE(a2::int, 0) WHEN 'numeric' THEN COALESCE(a2::int, 0)
     WHEN 'int' THEN 0 WHEN 'smallint' THEN 0 WHEN 'bigint' THEN 0 WHEN 'datetime' THEN 3 END
  END FROM p $$;

DROP FUNCTION IF EXISTS public.vk_columns(text);
CREATE OR REPLACE FUNCTION public.vk_columns(s text) RETURNS TABLE (tid bigint, tname text, attnum integer,
  cname text, t text, isnotnull boolean, isidentity boolean, dflt text) LANGUAGE sql STABLE AS $$
  SELECT c.oid::bigint, COALESCE(obj_description(c.oid, 'pg_class'), c.relname::text), a.attnum::int,
    COALESCE(NULLIF(split_part(d.description, '|', 1), ''), a.attname::text),
    public.vk_typedesc(split_part(d.description, '|', 2), format_type(a.atttypid, a.atttypmod)),
    a.attnotnull, a.attidentity <> '' OR d.description LIKE '%|identity', pg_get_expr(ad.adbin, ad.adrelid)
  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
  JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
  LEFT JOIN pg_description d ON d.objoid = c.oid AND d.classoid = 'pg_class'::regclass AND d.objsubid = a.attnum
  LEFT JOIN pg_attrdef ad ON ad.adrelid = c.oid AND ad.adnum = a.attnum
  WHERE n.nspname = s AND c.relkind IN ('r', 'v', 'p') AND c.relname NOT LIKE 'vk\_%' $$;
CREATE OR REPLACE FUNCTION public.vk_sysobjects(s text) RETURNS TABLE (id bigint, name text, xtype text)
  LANGUAGE sql STABLE AS $$
  SELECT c.oid::bigint, COALESCE(obj_description(c.oid, 'pg_class'), c.relname::text),
    CASE c.relkind WHEN 'v' THEN 'V' ELSE 'U' END
  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
  WHERE n.nspname = s AND c.relkind IN ('r', 'v', 'p') AND c.relname NOT LIKE 'vk\_%' $$;
CREATE OR REPLACE FUNCTION public.vk_sysindexes(s text) RETURNS TABLE (id bigint, indid bigint, name text,
  isunique integer, keycnt integer) LANGUAGE sql STABLE AS $$
  SELECT i.indrelid::bigint, i.indexrelid::bigint, COALESCE(obj_description(i.indexrelid, 'pg_class'), ic.relname::text),
    CASE WHEN i.indisunique THEN 1 ELSE 0 END, i.indnkeyatts::int
  FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid JOIN pg_class c ON c.oid = i.indrelid
  JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = s $$;
CREATE OR REPLACE FUNCTION public.vk_sysindexkeys(s text) RETURNS TABLE (id bigint, indid bigint, colid integer,
  keyno integer) LANGUAGE sql STABLE AS $$
  SELECT i.indrelid::bigint, i.indexrelid::bigint, k.attnum::int, k.keyno::int
  FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid JOIN pg_namespace n ON n.oid = c.relnamespace
  CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, keyno)
  WHERE n.nspname = s AND k.attnum > 0 $$;

-- Advisory locks of the running transaction, in order, whose waits share one
-- deadline, bound_ms after the first of them began: lock_timeout bounds each
-- wait alone, so two locks taken in one statement could wait twice the bound.
-- The time set for a wait is put back after the last (a wait that runs out
-- fails the statement, whose undoing puts it back); locks free at once cost
-- no setting.
CREATE OR REPLACE FUNCTION public.vk_advisory_xact_locks(bound_ms integer, VARIADIC keys bigint[]) RETURNS void
  LANGUAGE plpgsql VOLATILE AS $$
  DECLARE
    deadline timestamptz;
    kept text;
    k bigint;
  BEGIN
    FOREACH k IN ARRAY keys LOOP
      IF NOT pg_try_advisory_xact_lock(k) THEN
        IF deadline IS NULL THEN
          deadline := clock_timestamp() + bound_ms * interval '1 millisecond';
          kept := current_setting('lock_timeout');
        END IF;
        PERFORM set_config('lock_timeout',
          greatest(1, ceil(extract(epoch FROM deadline - clock_timestamp()) * 1000))::bigint::text, true);
        PERFORM pg_advisory_xact_lock(k);
      END IF;
    END LOOP;
    IF kept IS NOT NULL THEN
      PERFORM set_config('lock_timeout', kept, true);
    END IF;
  END $$;
)SQL";

}  // namespace db
