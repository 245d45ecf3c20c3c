// Anchor of the shared precompiled header.
int voskelt_pch_anchor() { return 0; }
