/*
 * Checks web requests for a quote and stores them in the team register, and gives the sales desks
 * their side of those requests. CheckRequest vets a request before anything is sent.
 * PgRequestSink::add then takes a sequence number and the server's year, builds the reference from
 * them and inserts the row. After a dropped connection it tries once more with the same number, so
 * the row is kept once. The desk functions run their SQL through PgRegister::run, which supplies
 * the connection and turns failures into results; each then checks what came back and answers
 * NotFound itself.
 */
#include "register/pg_requests.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

#include "core/job/field_limits.h"
#include "core/text/windows1252.h"
#include "register/pg_rows.h"
#include "register/pg_search_text.h"

namespace korvash {
namespace {

using pg::Params;
using pg::PgError;

// Columns a summary reads, in requestOf's order: number, reference, received time as UTC text, the
// kFactCount facts, contact name, e-mail, phone, whether answered, then who and when. The last two
// are given as empty texts rather than null while unanswered.
const std::string kRequestSummaryColumns =
    std::string("number, reference, to_char(received_at AT TIME ZONE 'UTC', ") + pg::kUtcFormat + "), " +
    pg::kFactColumns + ", contact_name, email, contact_phone, answered_at IS NOT NULL, COALESCE(answered_by, ''), "
    "COALESCE(to_char(answered_at AT TIME ZONE 'UTC', " + pg::kUtcFormat + "), '')";
// 3 leading columns, 18 facts and 6 trailing ones make 27. FetchRequest reads its further columns
// from this index, so it must change whenever kRequestSummaryColumns does.
constexpr int kRequestSummaryCount = 3 + pg::kFactCount + 6;

// Reads one row laid out by kRequestSummaryColumns: the facts begin at column 3, and every column
// after them is counted on from 3 + kFactCount.
RequestSummary requestOf(const pg::Result& r, int row) {
  RequestSummary s;
  s.number = r.integer(row, 0);
  s.reference = r.text(row, 1);
  s.receivedUtc = r.text(row, 2);
  s.facts = pg::FactsOf(r, row, 3);
  int c = 3 + pg::kFactCount;
  s.contactName = r.text(row, c++);
  s.email = r.text(row, c++);
  s.phone = r.text(row, c++);
  s.answered = r.boolean(row, c++);
  s.answeredBy = r.text(row, c++);
  s.answeredUtc = r.text(row, c++);
  return s;
}

// What a request is found by: its job's search text, then who asked and its
// reference.
std::string requestBody(const QuoteFacts& facts, const QuoteRequest& request, const std::string& reference) {
  // The parts are joined by newlines and folded by the caller. The reference is included so that a
  // search for "Q-0007-000123" finds its request.
  return pg::SearchBody(facts) + "\n" + request.contactName + "\n" + request.email + "\n" + request.phone + "\n" +
         reference;
}

// True for any byte below 0x20 or equal to 0x7F, so a tab counts as well as a line break. The
// bytes of multibyte UTF-8 characters are all 0x80 or above and pass.
bool hasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Cuts only spaces, tabs, carriage returns and line feeds from both ends; a text holding nothing
// else gives an empty string.
std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// Every message begins "The request " and the caller gives the rest, such as "has no contact
// name.".
RegisterResult bad(RegisterStatus status, const std::string& what) { return {status, "The request " + what}; }

}  // namespace

// Fields are checked in table order, and the first rule broken is the answer, so a field that is
// both over-long and blank reports TooLarge. Only the contact name and e-mail are required, and
// only the message may hold several lines.
RegisterResult CheckRequest(const QuoteRequest& r) {
  const struct {
    const std::string& text;
    const char* name;  // with its article
    long limit;
    bool required;
    bool oneLine;
  } fields[] = {
      {r.contactName, "a contact name", kContactNameLimit, true, true},
      {r.email, "an e-mail address", kEmailLimit, true, true},
      {r.phone, "a phone number", kContactPhoneLimit, false, true},
      {r.message, "a message", kMessageLimit, false, false},
      {r.clientAddress, "a client address", kClientAddressLimit, false, true},
  };
  for (const auto& f : fields) {
    const std::string name = f.name;
    if (!IsValidUtf8(f.text)) return bad(RegisterStatus::Failed, "has " + name + " that is not text.");
    if (TextLength(f.text) > f.limit) {
      return bad(RegisterStatus::TooLarge,
                 "has " + name + " longer than " + std::to_string(f.limit) + " characters.");
    }
    // Blank after trimming counts as missing. The article is cut from the field's name, so "a
    // contact name" gives "has no contact name.".
    if (f.required && trimmed(f.text).empty()) {
      return bad(RegisterStatus::Failed, "has no " + name.substr(name.find(' ') + 1) + ".");
    }
    if (f.oneLine && hasControl(f.text)) return bad(RegisterStatus::Failed, "has " + name + " of more than one line.");
  }
  // The message skips the control check, being free text over several lines, but a NUL byte in it
  // is still refused.
  if (r.message.find('\0') != std::string::npos) return bad(RegisterStatus::Failed, "has a message that is not text.");
  // Accepts exactly one '@' with at least one byte on each side and no space: "a@b" passes, while
  // "@b", "a@" and "a@b@c" fail.
  const size_t at = r.email.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= r.email.size() || r.email.find('@', at + 1) != std::string::npos ||
      r.email.find(' ') != std::string::npos) {
    return bad(RegisterStatus::Failed, "has an e-mail address that is none.");
  }
  if (!r.consent) return bad(RegisterStatus::Failed, "lacks the consent to keeping the contact details.");
  // Byte sizes of the three bodies together, the same sum the server checks with octet_length on
  // the same three columns.
  const size_t size = r.job.sessionText.size() + r.job.fdf.size() + r.job.analysisJson.size();
  if (size > kRecordLimit) return bad(RegisterStatus::TooLarge, "has a job of more than 1 MB.");
  // TextAllowed bounds only these four free texts of the job; the job's other texts are not
  // checked here.
  for (const std::string* text : {&r.job.facts.customer, &r.job.facts.location, &r.job.facts.phone, &r.job.facts.po}) {
    if (!TextAllowed(*text)) {
      return bad(RegisterStatus::TooLarge,
                 "has a job with a text of more than " + std::to_string(kLongestText) + " characters.");
    }
  }
  return {};
}

// The year takes four digits and the number at least six, with leading zeros: year 7 and number
// 123 give "Q-0007-000123", and number 1234567 gives "Q-0007-1234567". The server's check on the
// reference wants this shape.
std::string RequestReference(int year, int64_t number) {
  char text[48];
  std::snprintf(text, sizeof text, "Q-%04d-%06lld", year, static_cast<long long>(number));
  return text;
}

int64_t RequestNumberOf(std::string_view text) {
  std::string_view digits = text;
  // Text counts as a reference only when it is longer than seven characters and starts with Q or
  // q, a dash, four digits and a dash; its digits then start at position 7. Anything else is tried
  // as a plain number.
  if (text.size() > 7 && (text[0] == 'Q' || text[0] == 'q') && text[1] == '-' && text[6] == '-' &&
      std::all_of(text.begin() + 2, text.begin() + 6, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    digits = text.substr(7);
  }
  // At most 18 digits are taken, so stoll cannot overflow. An empty tail, a non-digit, or the text
  // "0" itself all give 0.
  if (digits.empty() || digits.size() > 18 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    return 0;
  }
  return std::stoll(std::string(digits));
}

PgRequestSink::PgRequestSink(std::string connection, int knownVersion)
    : connection_(std::move(connection)), shown_(pg::ShownConnection(connection_)), known_(knownVersion) {}

// The request is checked before the lock is taken, so a bad one waits for no one and uses no
// connection.
RegisterResult PgRequestSink::add(const QuoteRequest& request, std::string& reference) {
  if (RegisterResult r = CheckRequest(request); !r.ok()) return r;
  std::lock_guard lock(mutex_);
  // number stays 0 until the sequence has given one. A retry reuses it and the year, so the same
  // row is sent again.
  int64_t number = 0;
  int year = 0;
  for (int round = 0;; ++round) {
    // A connection is made when there is none or the last one broke, and each new connection has
    // its schema version checked before anything is inserted.
    const bool fresh = !db_ || db_.broken();
    try {
      if (fresh) {
        db_.close();
        db_ = pg::Connection(connection_, kPgConnectTimeout);
        const int version = pg::SchemaVersion(db_);
        // Any other version, including 0 for a database without the schema, closes the connection
        // and refuses the request; nothing is inserted.
        if (version != known_) {
          db_.close();
          return {RegisterStatus::ReadOnly,
                  "The team register " + shown_ + " has the schema of " +
                      (version < known_ ? std::string("an older") : std::string("a newer")) +
                      " version of the program; requests are not recorded in it."};
        }
      }
      if (number == 0) {
        // The year is the server's, in UTC, read together with the number, so the reference does
        // not depend on the web service's clock.
        const pg::Result next = db_.exec(
            "SELECT nextval('korvash.request_numbers'), extract(year FROM now() AT TIME ZONE 'UTC')::integer");
        number = next.integer(0, 0);
        year = static_cast<int>(next.integer(0, 1));
      }
      const std::string ref = RequestReference(year, number);
      // 32 values in the column list's order: 10 request fields, the kFactCount facts, then the
      // search text and the three bodies. Placeholders(1, 32) matches this count.
      Params p;
      p.integer(number).text(ref).text(request.clientAddress).text(request.contactName).text(request.email)
          .text(request.phone).text(request.message).boolean(request.consent).text(request.job.timeUtc)
          .text(request.job.version);
      pg::AddFacts(p, request.job.facts);
      p.text(pg::SearchFold(requestBody(request.job.facts, request, ref)))
          .text(request.job.sessionText).bytes(request.job.fdf).text(request.job.analysisJson);
      // Sent again after a broken connection, a request the server took the
      // first time is not added twice: its number is taken.
      db_.exec(std::string("INSERT INTO korvash.requests (number, reference, client_address, contact_name, email, "
                           "contact_phone, message, consent, time_utc, version, ") +
                   pg::kFactColumns + ", search_folded, session, fdf, analysis) VALUES (" +
                   pg::Placeholders(1, 10 + pg::kFactCount + 4) + ") ON CONFLICT DO NOTHING",
               p);
      // reference is set only after the insert returned, and also when the row was already there.
      reference = ref;
      return {};
    } catch (const PgError& e) {
      // Only one retry is made: for a dropped connection that was reused from an earlier call, in
      // the first round. A failure on a connection just made, or a second failure, is reported.
      if (e.kind() == PgError::Kind::Away && !fresh && round == 0) {
        db_.close();
        continue;
      }
      return PgResultOf(e, shown_);
    }
  }
}

namespace {
// Binds the search condition's values in order; callers add their own parameters after p.count().
Params searchParams(const pg::SearchCondition& condition) {
  Params p;
  for (const auto& value : condition.values) p.text(value);
  return p;
}

// An over-long search is refused before any connection is used.
RegisterResult checkSearch(const PgRegister& reg, std::string_view search) {
  if (TextLength(search) > kSearchLimit) {
    return reg.refusal(RegisterStatus::TooLarge,
                       "is searched with at most " + std::to_string(kSearchLimit) + " characters.");
  }
  return {};
}
}  // namespace

RegisterResult CountRequests(PgRegister& reg, std::string_view search, int64_t& total) {
  if (RegisterResult r = checkSearch(reg, search); !r.ok()) return r;
  return reg.run(PgRegister::Call::Read, [&](pg::Connection& db) {
    const pg::SearchCondition condition = pg::SearchConditionOf(search, 1, "grams @> %s");
    total = db.exec("SELECT count(*) FROM korvash.requests WHERE " + condition.sql, searchParams(condition))
                .integer(0, 0);
  });
}

RegisterResult ListRequests(PgRegister& reg, std::string_view search, int64_t offset, int64_t limit,
                            std::vector<RequestSummary>& rows) {
  rows.clear();
  if (RegisterResult r = checkSearch(reg, search); !r.ok()) return r;
  return reg.run(PgRegister::Call::Read, [&](pg::Connection& db) {
    // Cleared again because run may call the body a second time for a Read after a broken
    // connection.
    rows.clear();
    const pg::SearchCondition condition = pg::SearchConditionOf(search, 1, "grams @> %s");
    Params p = searchParams(condition);
    // Limit and offset follow the condition's values: with two values, they are $3 and $4.
    const int next = p.count() + 1;
    // A negative limit asks for every row, and a negative offset is read as 0.
    p.integer(limit < 0 ? INT64_MAX : limit).integer(std::max<int64_t>(offset, 0));
    const pg::Result r = db.exec("SELECT " + kRequestSummaryColumns + " FROM korvash.requests WHERE " + condition.sql +
                                     " ORDER BY number DESC LIMIT $" + std::to_string(next) + " OFFSET $" +
                                     std::to_string(next + 1),
                                 p);
    for (int i = 0; i < r.rows(); ++i) rows.push_back(requestOf(r, i));
  });
}

RegisterResult FetchRequest(PgRegister& reg, int64_t number, StoredRequest& request) {
  bool found = false;
  RegisterResult result = reg.run(PgRegister::Call::Read, [&](pg::Connection& db) {
    const pg::Result r = db.exec("SELECT " + kRequestSummaryColumns +
                                     ", message, client_address, time_utc, version, session, encode(fdf, 'hex'), "
                                     "analysis FROM korvash.requests WHERE number = $1",
                                 Params().integer(number));
    // number is the table's primary key, so the query returns one row or none.
    found = r.rows() == 1;
    if (!found) return;
    request.summary = requestOf(r, 0);
    // The further columns start right after the summary's 27.
    int c = kRequestSummaryCount;
    request.message = r.text(0, c++);
    request.clientAddress = r.text(0, c++);
    request.timeUtc = r.text(0, c++);
    request.version = r.text(0, c++);
    request.sessionText = r.text(0, c++);
    // The server sends fdf as hex text through encode, and hexBytes turns it back into bytes.
    request.fdf = r.hexBytes(0, c++);
    request.analysisJson = r.text(0, c++);
  });
  if (result.ok() && !found) {
    return reg.refusal(RegisterStatus::NotFound, "holds no request " + std::to_string(number) + ".");
  }
  return result;
}

RegisterResult AnswerRequest(PgRegister& reg, int64_t number, bool& alreadyAnswered) {
  bool found = false;
  // A Write, so run never runs it again once it has been sent.
  RegisterResult result = reg.run(PgRegister::Call::Write, [&](pg::Connection& db) {
    // Who and when are set by the server as it updates the row.
    const pg::Result r = db.exec(
        "WITH answered AS (UPDATE korvash.requests SET answered_at = now() WHERE number = $1 AND answered_at IS NULL "
        "RETURNING number) SELECT (SELECT count(*) FROM answered), (SELECT count(*) FROM korvash.requests WHERE "
        "number = $1)",
        Params().integer(number));
    // The first count is the rows this update changed (0 or 1); the second is read from the
    // snapshot taken before the update. A missing number gives (0, 0) and NotFound. One answered
    // before gives (0, 1), ok with alreadyAnswered set. A newly answered one gives (1, 1).
    alreadyAnswered = r.integer(0, 0) == 0;
    found = r.integer(0, 1) > 0 || !alreadyAnswered;
  });
  if (result.ok() && !found) {
    return reg.refusal(RegisterStatus::NotFound, "holds no request " + std::to_string(number) + ".");
  }
  return result;
}

RegisterResult RemoveRequests(PgRegister& reg, const std::vector<int64_t>& numbers) {
  // -1 stands for nothing missing. It is reset inside the body because run may call the body
  // again.
  int64_t missing = -1;
  RegisterResult result = reg.run(PgRegister::Call::Write, [&](pg::Connection& db) {
    missing = -1;
    const pg::Result gone =
        db.exec("DELETE FROM korvash.requests WHERE number = ANY($1) RETURNING number", Params().integers(numbers));
    std::vector<int64_t> deleted;
    for (int i = 0; i < gone.rows(); ++i) deleted.push_back(gone.integer(i, 0));
    // Finds the first number asked for, in the caller's order, for which no row was deleted. A
    // number listed twice is found deleted both times.
    for (const int64_t n : numbers) {
      if (std::find(deleted.begin(), deleted.end(), n) == deleted.end()) {
        missing = n;
        break;
      }
    }
  });
  if (result.ok() && missing >= 0) {
    return reg.refusal(RegisterStatus::NotFound, "holds no request " + std::to_string(missing) + ".");
  }
  return result;
}

RegisterResult FindCustomerData(PgRegister& reg, std::string_view text, CustomerData& found) {
  // found is emptied first. If the request search fails, the matching quotes are already in it.
  found = {};
  const std::string wanted = trimmed(text);
  if (wanted.empty()) {
    return reg.refusal(RegisterStatus::Failed, "finds a customer's data by a name, phone number or e-mail address; "
                                               "an empty text names no one.");
  }
  const std::string folded = pg::SearchFold(wanted);
  // Both sides are compared after trimming and folding: " Smith " matches a customer "SMITH".
  const auto same = [&](const std::string& value) { return pg::SearchFold(trimmed(value)) == folded; };
  // The search finds every record holding each word of the text somewhere:
  // all those whose fields equal it, and more, which are left out here.
  std::vector<QuoteSummary> quotes;
  // Offset 0 and limit -1 ask for every match rather than a page.
  if (RegisterResult r = reg.list(wanted, 0, -1, quotes); !r.ok()) return r;
  for (auto& q : quotes) {
    // A quote is matched only on its customer name and phone; its other texts may have made the
    // search hit, but they are not compared.
    if (same(q.facts.customer) || same(q.facts.phone)) found.quotes.push_back(std::move(q));
  }
  std::vector<RequestSummary> requests;
  if (RegisterResult r = ListRequests(reg, wanted, 0, -1, requests); !r.ok()) return r;
  for (auto& q : requests) {
    if (same(q.facts.customer) || same(q.facts.phone) || same(q.contactName) || same(q.email) || same(q.phone)) {
      found.requests.push_back(std::move(q));
    }
  }
  return {};
}

// Only the ids and numbers found earlier are deleted. Records added since are left alone, and ones
// already gone delete nothing without any complaint.
RegisterResult ForgetCustomerData(PgRegister& reg, const CustomerData& found) {
  std::vector<int64_t> quotes, requests;
  for (const auto& q : found.quotes) quotes.push_back(q.id);
  for (const auto& r : found.requests) requests.push_back(r.number);
  return reg.run(PgRegister::Call::Write, [&](pg::Connection& db) {
    // Both deletes run in one transaction, and commit comes after both, so an error in the second
    // leaves nothing committed. Deleting a quote also deletes its body and grams, through the
    // schema's ON DELETE CASCADE.
    pg::Transaction transaction(db);
    db.exec("DELETE FROM korvash.quotes WHERE id = ANY($1)", Params().integers(quotes));
    db.exec("DELETE FROM korvash.requests WHERE number = ANY($1)", Params().integers(requests));
    transaction.commit();
  });
}

}  // namespace korvash
