/*
 * Holds the team register's schema as numbered steps and brings a database up to the newest of
 * them. A database's version is whatever its korvash.schema_version() function returns, or 0 when
 * it has no such function. Step i takes version i to i + 1 and replaces that function in the same
 * transaction. MigratePgRegister checks the database's encoding, then waits behind any other
 * migrating owner through a session advisory lock. It applies one step per transaction, reading
 * the version afresh in each, until it reaches the number of steps it knows.
 */
#include "register/pg_schema.h"

#include "register/pg_register.h"

namespace korvash {
namespace {

// Step 1: quotes, their bodies, the settings of each user, the requests from
// the web page, and what each role may do with them. A step, once released,
// is never edited: what changes later is a step of its own.
//
// Roles (made by the database's administrator beforehand, register/pg_roles.sql):
// korvash_sales reads, adds and deletes quotes and reads, answers and deletes
// requests; korvash_web only adds requests. Who recorded a quote and who
// answered a request are the server's to say (session_user), never the
// client's: those columns take no value from them.
const char* const kStep1 = R"sql(
CREATE SCHEMA korvash;
GRANT USAGE ON SCHEMA korvash TO korvash_sales, korvash_web;

-- pg_trgm may be made by a database's owner (it is a trusted extension). Its
-- operator classes are found through the search path, for this step only.
CREATE EXTENSION IF NOT EXISTS pg_trgm WITH SCHEMA korvash;
SELECT pg_catalog.set_config('search_path', 'korvash, ' || pg_catalog.quote_ident(n.nspname) || ', pg_catalog', true)
  FROM pg_catalog.pg_extension e JOIN pg_catalog.pg_namespace n ON n.oid = e.extnamespace
 WHERE e.extname = 'pg_trgm';

-- Every character and every pair of adjacent characters of a folded search
-- text, each once: a search of words of one or two characters alone is
-- looked up in an index of these, exactly (korvash.quote_grams).
CREATE FUNCTION korvash.grams(folded text) RETURNS text[]
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE SET search_path = pg_catalog
AS $$
DECLARE
  characters text[] := string_to_array(folded, NULL);
  grams text[] := characters;
BEGIN
  FOR i IN 1 .. cardinality(characters) - 1 LOOP
    grams := grams || (characters[i] || characters[i + 1]);
  END LOOP;
  RETURN ARRAY(SELECT DISTINCT g FROM unnest(grams) AS g);
END
$$;

CREATE TABLE korvash.quotes (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  uid uuid NOT NULL UNIQUE,                       -- made where the quote was issued; a record sent twice is kept once
  time_utc text NOT NULL,                         -- when it was issued
  received_at timestamptz NOT NULL DEFAULT now(), -- when the server took it
  recorded_by text NOT NULL DEFAULT session_user,
  computer text NOT NULL CHECK (char_length(computer) <= 255),
  version text NOT NULL CHECK (char_length(version) <= 100),
  customer text NOT NULL CHECK (char_length(customer) <= 1000),
  location text NOT NULL CHECK (char_length(location) <= 1000),
  phone text NOT NULL CHECK (char_length(phone) <= 1000),
  po text NOT NULL CHECK (char_length(po) <= 1000),
  model text NOT NULL,
  series integer NOT NULL,
  tube integer NOT NULL,
  span double precision NOT NULL,
  span_units text NOT NULL,
  motor_power double precision NOT NULL,
  power_units text NOT NULL,
  motor_speed double precision NOT NULL,
  low_speed double precision NOT NULL,
  speed_type text NOT NULL,
  service_factor double precision NOT NULL,
  critical_speed double precision NOT NULL,
  quantity integer NOT NULL,
  lockout_note text NOT NULL,
  search_folded text NOT NULL                     -- the search text, letter case folded by the program
);
-- What a quote was made from, apart: a list reads the narrow rows only.
CREATE TABLE korvash.quote_bodies (
  id bigint PRIMARY KEY REFERENCES korvash.quotes (id) ON DELETE CASCADE,
  session text NOT NULL,
  fdf bytea NOT NULL,
  analysis text NOT NULL,
  CHECK (octet_length(session) + octet_length(fdf) + octet_length(analysis) <= 1048576)
);
-- The folded search texts once more, in narrow rows of their own: counting
-- the records that hold a single letter reads each of them, and reads
-- nothing else here.
CREATE TABLE korvash.quote_grams (
  id bigint PRIMARY KEY REFERENCES korvash.quotes (id) ON DELETE CASCADE,
  folded text NOT NULL
);
-- New entries wait in a short list that every search also reads, and are
-- folded into the index together: adding a quote costs a tenth of writing
-- its few hundred entries into the index one by one, and the list stays
-- short enough to read in a moment.
CREATE INDEX quotes_trigrams ON korvash.quotes USING gin (search_folded gin_trgm_ops)
  WITH (gin_pending_list_limit = 256);
CREATE INDEX quote_grams_grams ON korvash.quote_grams USING gin (korvash.grams(folded))
  WITH (gin_pending_list_limit = 256);
-- Run as the schema's owner: no one adds or changes these rows but the server.
CREATE FUNCTION korvash.add_quote_grams() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog
AS $$
BEGIN
  INSERT INTO korvash.quote_grams (id, folded) VALUES (NEW.id, NEW.search_folded);
  RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION korvash.add_quote_grams() FROM PUBLIC;
CREATE TRIGGER quotes_grams AFTER INSERT ON korvash.quotes
  FOR EACH ROW EXECUTE FUNCTION korvash.add_quote_grams();
-- How many quotes hold every one of the short texts wanted, and the ids of
-- a page of them, newest first: through the index alone, which answers
-- exactly. Left to choose, the planner would rather work the characters and
-- pairs out again row by row (a plpgsql call each) along the newest first.
CREATE FUNCTION korvash.count_by_grams(wanted text[]) RETURNS bigint
  LANGUAGE sql STABLE PARALLEL SAFE SET enable_seqscan = off SET enable_indexscan = off
BEGIN ATOMIC
  SELECT count(*) FROM korvash.quote_grams WHERE korvash.grams(folded) @> wanted;
END;
CREATE FUNCTION korvash.page_by_grams(wanted text[], page_size bigint, skipped bigint) RETURNS SETOF bigint
  LANGUAGE sql STABLE PARALLEL SAFE SET enable_seqscan = off SET enable_indexscan = off
BEGIN ATOMIC
  SELECT id FROM korvash.quote_grams WHERE korvash.grams(folded) @> wanted
   ORDER BY id DESC LIMIT page_size OFFSET skipped;
END;

-- Settings are each user's own: one desk switching recording off, or
-- keeping its window's size, changes nothing for the others.
CREATE TABLE korvash.settings (
  username text NOT NULL DEFAULT session_user,
  name text NOT NULL,
  value text NOT NULL,
  PRIMARY KEY (username, name)
);
ALTER TABLE korvash.settings ENABLE ROW LEVEL SECURITY;
CREATE POLICY own_settings ON korvash.settings
  USING (username = session_user) WITH CHECK (username = session_user);

-- Requests for a quote from the web page. The reference is made from a
-- sequence number the web service takes first (it may not read back what it
-- inserted).
CREATE SEQUENCE korvash.request_numbers AS bigint;
CREATE TABLE korvash.requests (
  number bigint PRIMARY KEY,
  reference text NOT NULL UNIQUE CHECK (reference ~ '^Q-[0-9]{4}-[0-9]{6,}$'),
  received_at timestamptz NOT NULL DEFAULT now(),
  client_address text NOT NULL CHECK (char_length(client_address) <= 100),
  contact_name text NOT NULL CHECK (char_length(contact_name) BETWEEN 1 AND 200),
  email text NOT NULL CHECK (char_length(email) BETWEEN 3 AND 254),
  contact_phone text NOT NULL CHECK (char_length(contact_phone) <= 50),
  message text NOT NULL CHECK (char_length(message) <= 4000),
  consent boolean NOT NULL CHECK (consent),
  time_utc text NOT NULL,
  version text NOT NULL CHECK (char_length(version) <= 100),
  customer text NOT NULL CHECK (char_length(customer) <= 1000),
  location text NOT NULL CHECK (char_length(location) <= 1000),
  phone text NOT NULL CHECK (char_length(phone) <= 1000),
  po text NOT NULL CHECK (char_length(po) <= 1000),
  model text NOT NULL,
  series integer NOT NULL,
  tube integer NOT NULL,
  span double precision NOT NULL,
  span_units text NOT NULL,
  motor_power double precision NOT NULL,
  power_units text NOT NULL,
  motor_speed double precision NOT NULL,
  low_speed double precision NOT NULL,
  speed_type text NOT NULL,
  service_factor double precision NOT NULL,
  critical_speed double precision NOT NULL,
  quantity integer NOT NULL,
  lockout_note text NOT NULL,
  search_folded text NOT NULL,
  grams text[] NOT NULL GENERATED ALWAYS AS (korvash.grams(search_folded)) STORED,
  session text NOT NULL,
  fdf bytea NOT NULL,
  analysis text NOT NULL,
  answered_by text,
  answered_at timestamptz,
  CHECK (octet_length(session) + octet_length(fdf) + octet_length(analysis) <= 1048576),
  CHECK ((answered_by IS NULL) = (answered_at IS NULL))
);
CREATE INDEX requests_trigrams ON korvash.requests USING gin (search_folded gin_trgm_ops)
  WITH (gin_pending_list_limit = 256);
CREATE INDEX requests_grams ON korvash.requests USING gin (grams) WITH (gin_pending_list_limit = 256);

-- Who answered and when: the server's word, whatever the update says.
CREATE FUNCTION korvash.answering() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.answered_at IS NULL THEN
    NEW.answered_by := NULL;
  ELSE
    NEW.answered_by := session_user;
    NEW.answered_at := pg_catalog.now();
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER requests_answering BEFORE UPDATE OF answered_at ON korvash.requests
  FOR EACH ROW EXECUTE FUNCTION korvash.answering();

GRANT SELECT, DELETE ON korvash.quotes, korvash.quote_bodies TO korvash_sales;
GRANT SELECT ON korvash.quote_grams TO korvash_sales;
GRANT INSERT (uid, time_utc, computer, version, customer, location, phone, po, model, series, tube, span, span_units,
              motor_power, power_units, motor_speed, low_speed, speed_type, service_factor, critical_speed, quantity,
              lockout_note, search_folded)
  ON korvash.quotes TO korvash_sales;
GRANT INSERT ON korvash.quote_bodies TO korvash_sales;
GRANT SELECT, INSERT (name, value), UPDATE (value), DELETE ON korvash.settings TO korvash_sales;
GRANT SELECT, DELETE, UPDATE (answered_at) ON korvash.requests TO korvash_sales;
GRANT INSERT (number, reference, client_address, contact_name, email, contact_phone, message, consent, time_utc,
              version, customer, location, phone, po, model, series, tube, span, span_units, motor_power,
              power_units, motor_speed, low_speed, speed_type, service_factor, critical_speed, quantity,
              lockout_note, search_folded, session, fdf, analysis)
  ON korvash.requests TO korvash_web;
GRANT USAGE ON SEQUENCE korvash.request_numbers TO korvash_web;
)sql";

// Turns migrating owners into a queue; any number will do that no other
// program of the database uses. Held by the session, around the steps'
// transactions: each transaction then begins after the last owner's commit
// and sees its schema (a lock taken inside a transaction would leave the
// server's cached view of the catalogue as it was when the transaction
// began).
constexpr const char* kMigrationLock = "SELECT pg_catalog.pg_advisory_lock(7361029485117342)";

// The version mark every step leaves with its changes.
std::string versionFunction(int version) {
  // CREATE OR REPLACE lets each step overwrite the previous mark without dropping it first;
  // versionFunction(1) ends in "AS 'SELECT 1'".
  return "CREATE OR REPLACE FUNCTION korvash.schema_version() RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE "
         "AS 'SELECT " + std::to_string(version) + "'";
}

}  // namespace

// Index i is the step from version i to i + 1, so the count is the newest version known, 1 here.
// The list is built once, on the first call.
const std::vector<std::string>& PgSchemaSteps() {
  static const std::vector<std::string> steps{kStep1};
  return steps;
}

namespace pg {
// to_regprocedure gives null instead of an error for a missing function. A database without the
// schema thus reads as 0, and no error is raised inside the caller's transaction.
int SchemaVersion(Connection& connection) {
  if (!connection.exec("SELECT pg_catalog.to_regprocedure('korvash.schema_version()') IS NOT NULL").boolean(0, 0)) {
    return 0;
  }
  // The function returns integer, so the cast loses nothing.
  return static_cast<int>(connection.exec("SELECT korvash.schema_version()").integer(0, 0));
}
}  // namespace pg

// steps are the migrations to apply. Tests pass fewer or more, and their count is the version this
// call aims at.
RegisterResult MigratePgRegister(const std::string& connection, PgMigration& done,
                                 const std::vector<std::string>& steps) {
  const std::string shown = pg::ShownConnection(connection);
  // A database at version n has had steps[0] through steps[n - 1] applied.
  const int known = static_cast<int>(steps.size());
  done = {};
  try {
    // The migration uses a connection of its own rather than a register's, so the settings and the
    // lock below end when it does.
    pg::Connection db(connection, kPgConnectTimeout);
    const std::string encoding =
        db.exec("SELECT pg_catalog.pg_encoding_to_char(encoding) FROM pg_catalog.pg_database "
                "WHERE datname = pg_catalog.current_database()")
            .text(0, 0);
    // Checked before any change: a database in another encoding is refused with nothing done.
    if (encoding != "UTF8") {
      return {RegisterStatus::Failed,
              "The team register " + shown + " is a database in the encoding " + encoding +
                  ": a register needs a database in UTF8 (CREATE DATABASE ... ENCODING 'UTF8'), so that every "
                  "customer's name can be kept and found. Nothing has been changed."};
    }
    // A step may build an index over every record, and another owner's
    // steps are waited for: no time limit here.
    db.exec("SET statement_timeout = 0; SET lock_timeout = 0");
    // Released when the connection closes, also after a failure.
    db.exec(kMigrationLock);
    // Read only once the lock is held, so a migration that finished while this one waited is
    // counted in from.
    done.from = done.to = pg::SchemaVersion(db);  // another owner may have gone first
    // Each round is one transaction that either applies one step together with its mark or writes
    // nothing.
    for (;;) {
      pg::Transaction transaction(db);
      // Read again inside the transaction, after the previous round's commit; while the lock is
      // held, no other migration can move it.
      const int version = pg::SchemaVersion(db);
      // done.to is kept current, so after an error it names the last version read or committed.
      done.to = version;
      // A newer schema is left as it is; done still reports its version.
      if (version > known) {
        return {RegisterStatus::ReadOnly, "The team register " + shown + " has the schema of a newer version of the "
                                          "program (" + std::to_string(version) + "; this one knows " +
                                          std::to_string(known) + "). Nothing has been changed."};
      }
      // Reaching the known version ends the loop; the last transaction is left with nothing
      // written in it.
      if (version == known) break;
      // Worked example: a database at 0 with one step known runs steps[0], marks 1 and commits.
      // The next round reads 1 and stops, reporting from 0 to 1.
      db.exec(steps[static_cast<size_t>(version)]);
      // The mark goes in the same transaction as the step, so the step and its version commit
      // together or not at all.
      db.exec(versionFunction(version + 1));
      transaction.commit();
      // Raised only after commit returned, so it never claims a version that was not committed.
      done.to = version + 1;
    }
  } catch (const pg::PgError& e) {
    // A failed step leaves no mark of its version, and done.to tells how far the earlier rounds
    // got.
    return PgResultOf(e, shown);
  }
  return {};
}

}  // namespace korvash
