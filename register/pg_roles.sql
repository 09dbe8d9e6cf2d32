-- The roles of a team register, made once by the database server's
-- administrator (a superuser, or a role with CREATEROLE) before the
-- register's owner makes its schema with `korvash-cli register migrate`.
-- No role here has a password: the administrator gives each login role its
-- way in (scram-sha-256 password set with \password, client certificates,
-- Kerberos or peer) in pg_hba.conf, and the programs find the secret in
-- libpq's own places (~/.pgpass, a service file, a certificate).

-- Owns the database and its schema; the only role that migrates it.
CREATE ROLE korvash_owner LOGIN;

-- The sales desks: read, add and delete quotes; read, answer and delete
-- requests from the web page; keep their own settings.
CREATE ROLE korvash_sales NOLOGIN;

-- The web service: adds requests from the web page and nothing else. It can
-- read, change or delete no quote and no request, its own included.
CREATE ROLE korvash_web NOLOGIN;

-- Then, for each person at a sales desk and for the web service, a login
-- role in its group, for example:
--   CREATE ROLE anna LOGIN IN ROLE korvash_sales;
--   CREATE ROLE korvash_web_service LOGIN IN ROLE korvash_web;
-- and the database, in UTF8, owned by the owner:
--   CREATE DATABASE korvash OWNER korvash_owner ENCODING 'UTF8' LOCALE 'C.UTF-8' TEMPLATE template0;
