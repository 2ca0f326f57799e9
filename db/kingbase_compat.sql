-- The KingbaseES dialect on PostgreSQL 15.
--
-- The programs send SQL written for the KingbaseES server. What PostgreSQL does not understand
-- as it is, this file supplies on the server, so that the statements run unchanged. It is
-- applied first, to every database the programs use, and may be applied again: every object is
-- created with OR REPLACE or behind an existence test.
--
-- Two settings reach beyond the database, because they must hold for every copy of it (copies
-- made from a template database do not inherit per-database settings, and a restored dump
-- carries none): the integer-to-text cast and the search_path of the role that loads the
-- database (the owner, the role the programs log in with).
--
-- The programs' role is an ordinary one, and only a superuser may create the cast. So the file
-- has a set-up part, between the two marks below, that the cluster's superuser runs on its own
-- (the scripts cut it out with sed) in every new database and in template1, before the owner
-- applies the whole file; applied by the owner, that part only finds the cast in place.

SET client_min_messages = warning;

-- cluster set-up: begin
------------------------------------------------------------------------------------------------
-- Text columns compared with integer literals (INVALID = 1, USEFUL=0, CASE CODE WHEN 0).
-- KingbaseES converts the integer; PostgreSQL refuses. An implicit integer-to-text cast makes
-- these comparisons text comparisons, as they are on KingbaseES. (An overloaded = operator for
-- text and integer would instead make PostgreSQL read every untyped literal as an integer, so
-- that CODE = 'A' fails.) Only a superuser may create it.
------------------------------------------------------------------------------------------------
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_cast
                   WHERE castsource = 'integer'::regtype AND casttarget = 'text'::regtype) THEN
        IF NOT (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) THEN
            RAISE EXCEPTION 'the implicit integer-to-text cast is missing in database %', current_database()
                USING HINT = 'The cluster''s superuser runs the set-up part of kingbase_compat.sql in it first.';
        END IF;
        CREATE CAST (integer AS text) WITH INOUT AS IMPLICIT;
    END IF;
END
$$;

-- cluster set-up: end

-- One transaction: faster to load, and a failed load leaves nothing half made.
BEGIN;

CREATE SCHEMA IF NOT EXISTS sys_catalog;

-- sys_catalog comes before pg_catalog so that its chr() replaces the built-in one; public stays
-- first so that tables are created there.
SET search_path = "$user", public, sys_catalog, pg_catalog;

DO $$
BEGIN
    EXECUTE format('ALTER DATABASE %I SET search_path = "$user", public, sys_catalog, pg_catalog',
                   current_database());
    EXECUTE 'ALTER ROLE CURRENT_USER SET search_path = "$user", public, sys_catalog, pg_catalog';
END
$$;

------------------------------------------------------------------------------------------------
-- Functions
------------------------------------------------------------------------------------------------

-- A new GUID as 36 upper-case characters with hyphens, the form the programs make themselves.
CREATE OR REPLACE FUNCTION sys_catalog.newid() RETURNS character varying
    LANGUAGE sql VOLATILE PARALLEL SAFE
    AS $$ SELECT upper(gen_random_uuid()::text)::character varying $$;

CREATE OR REPLACE FUNCTION sys_catalog.sys_guid() RETURNS character varying
    LANGUAGE sql VOLATILE PARALLEL SAFE
    AS $$ SELECT upper(gen_random_uuid()::text)::character varying $$;

-- ISNULL(a, b): b when a is null. anycompatible lets the two arguments differ as far as
-- PostgreSQL can find them a common type (varchar and '', integer and numeric ...).
CREATE OR REPLACE FUNCTION sys_catalog.isnull(value anycompatible, fallback anycompatible)
    RETURNS anycompatible
    LANGUAGE sql IMMUTABLE PARALLEL SAFE
    AS $$ SELECT coalesce(value, fallback) $$;

CREATE OR REPLACE FUNCTION sys_catalog.lcase(value text) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    AS $$ SELECT lower(value) $$;

CREATE OR REPLACE FUNCTION sys_catalog.ucase(value text) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    AS $$ SELECT upper(value) $$;

CREATE OR REPLACE FUNCTION sys_catalog.sys_backend_pid() RETURNS integer
    LANGUAGE sql STABLE PARALLEL SAFE
    AS $$ SELECT pg_backend_pid() $$;

-- chr(0) is the empty text on KingbaseES; PostgreSQL raises "null character not permitted".
-- The clean-up of names and report values builds its character list from chr(0) upward, so
-- without this it would fail as a whole. Every other code is left to the built-in function.
CREATE OR REPLACE FUNCTION sys_catalog.chr(code integer) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    AS $$ SELECT CASE WHEN code = 0 THEN '' ELSE pg_catalog.chr(code) END $$;

------------------------------------------------------------------------------------------------
-- Catalogue views
------------------------------------------------------------------------------------------------

-- SYS_CLASS: the relations of the database's own schemas, named in upper case as KingbaseES
-- stores unquoted names. RELKIND keeps PostgreSQL's letters ('r' table, 'v' view ...).
CREATE OR REPLACE VIEW sys_catalog.sys_class AS
    SELECT c.oid                                  AS oid,
           upper(c.relname::text)::varchar(128)   AS relname,
           c.relkind::text::varchar(1)            AS relkind,
           c.relnamespace                         AS relnamespace,
           upper(n.nspname::text)::varchar(128)   AS nspname
      FROM pg_catalog.pg_class c
      JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
     WHERE n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast')
       AND n.nspname NOT LIKE 'pg_temp%'
       AND n.nspname NOT LIKE 'pg_toast_temp%';

-- Stands for INFORMATION_SCHEMA.TABLES, to which the programs' query helpers redirect the
-- qualified name. Names are upper case; TNAME repeats TABLE_NAME because the programs filter on
-- the alias they give it ("SELECT cast(TABLE_NAME as varchar(200)) as TNAME ... WHERE TNAME =").
CREATE OR REPLACE VIEW sys_catalog.information_tables AS
    SELECT upper(current_database()::text)::varchar(128) AS table_catalog,
           upper(n.nspname::text)::varchar(128)          AS table_schema,
           upper(c.relname::text)::varchar(128)          AS table_name,
           (CASE c.relkind WHEN 'v' THEN 'VIEW'
                           WHEN 'f' THEN 'FOREIGN'
                           ELSE 'BASE TABLE' END)::varchar(20) AS table_type,
           upper(c.relname::text)::varchar(128)          AS tname
      FROM pg_catalog.pg_class c
      JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
     WHERE c.relkind IN ('r', 'v', 'p', 'f', 'm')
       AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast', 'sys_catalog')
       AND n.nspname NOT LIKE 'pg_temp%';

COMMIT;
