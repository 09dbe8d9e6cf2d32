#pragma once
// The schema of the team register: numbered steps, each applied in one
// transaction by the schema's owner (korvash-cli register migrate), never by
// a program that merely uses the register. The version a database holds is
// korvash.schema_version(), a function each step replaces, readable by every
// role of the register (the web service's included, which may read no table).

#include <string>
#include <vector>

#include "register/pg_connection.h"
#include "register/quote_register.h"

namespace korvash {

// The steps of this program, in order: step i takes version i to i + 1.
const std::vector<std::string>& PgSchemaSteps();

struct PgMigration {
  int from = 0;  // the version found
  int to = 0;    // the version left
};

// Brings the database of connection up to the last of steps. Refuses a
// database whose encoding is not UTF8 (a search for "Łódź" must find it) and
// a schema newer than steps, changing nothing. Two owners migrating at once
// take turns: each step is applied once.
RegisterResult MigratePgRegister(const std::string& connection, PgMigration& done,
                                 const std::vector<std::string>& steps = PgSchemaSteps());

namespace pg {
// The version the connected database holds: 0 before the first step.
// Throws PgError.
int SchemaVersion(Connection& connection);
}  // namespace pg

}  // namespace korvash
