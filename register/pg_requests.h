#pragma once
// Requests for a quote from the web page, kept in the team register: the
// job of the result the customer saw (session text, quote form data,
// analysis, searchable columns), their contact details and message, their
// consent to the keeping of these, the time and the client's address.
//
// The web service adds requests through its own role, which may do nothing
// else: it cannot read, change or delete a quote or a request (not even the
// one it has just added), so its answer to the customer, the reference
// "Q-2026-000123", is made from a sequence number it takes first. The sales
// desks list, show, answer and delete them through the team register, and
// forget a customer who asks for it: every quote and request that names
// them.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "register/pg_register.h"

namespace korvash {

// The longest texts a request takes, in characters (the server holds the
// same bounds).
inline constexpr long kContactNameLimit = 200;
inline constexpr long kEmailLimit = 254;
inline constexpr long kContactPhoneLimit = 50;
inline constexpr long kMessageLimit = 4000;
inline constexpr long kClientAddressLimit = 100;

struct QuoteRequest {
  NewQuote job;  // the job of the result shown; its timeUtc is when the result was made
  std::string contactName;
  std::string email;
  std::string phone;  // optional
  std::string message;
  bool consent = false;       // agrees to the keeping of these details for the request
  std::string clientAddress;  // as the web service tells it
};

// Ok, or what is wrong with the request before anything is sent: a missing
// or over-long field (TooLarge for the over-long), an e-mail address that is
// none, control characters in a one-line field, no consent.
RegisterResult CheckRequest(const QuoteRequest& request);

// The reference of request number in year: "Q-2026-000123".
std::string RequestReference(int year, int64_t number);
// The number in a reference ("Q-2026-000123", letter case ignored) or a
// plain number; 0 when text is neither.
int64_t RequestNumberOf(std::string_view text);

struct RequestSummary {
  int64_t number = 0;
  std::string reference;
  std::string receivedUtc;  // "2026-03-14T09:27:01Z"
  QuoteFacts facts;
  std::string contactName;
  std::string email;
  std::string phone;
  bool answered = false;  // not yet answered: a new request
  std::string answeredBy;
  std::string answeredUtc;
};

struct StoredRequest {
  RequestSummary summary;
  std::string message;
  std::string clientAddress;
  std::string timeUtc;  // when the result was made
  std::string version;
  std::string sessionText;
  std::string fdf;
  std::string analysisJson;
};

// The web service's connection: adds requests, nothing else. Connects on the
// first request and again after the connection breaks; one request at a
// time (callers on several threads take turns).
class PgRequestSink {
 public:
  explicit PgRequestSink(std::string connection, int knownVersion = static_cast<int>(PgSchemaSteps().size()));
  // Adds the request and gives its reference. A request sent again after a
  // connection broke before the answer is kept once.
  RegisterResult add(const QuoteRequest& request, std::string& reference);
  const std::string& where() const { return shown_; }

 private:
  std::mutex mutex_;
  std::string connection_;
  std::string shown_;
  int known_;
  pg::Connection db_;
};

// The sales desk's side, on the team register. Lists are newest first;
// search as for quotes (the request's job, contact name, e-mail, phone and
// reference).
RegisterResult CountRequests(PgRegister& reg, std::string_view search, int64_t& total);
RegisterResult ListRequests(PgRegister& reg, std::string_view search, int64_t offset, int64_t limit,
                            std::vector<RequestSummary>& rows);
RegisterResult FetchRequest(PgRegister& reg, int64_t number, StoredRequest& request);
// Marks the request answered, by this database user, now. A request answered
// already keeps its first answer; alreadyAnswered says so.
RegisterResult AnswerRequest(PgRegister& reg, int64_t number, bool& alreadyAnswered);
// NotFound when one of them is not there (the others are deleted).
RegisterResult RemoveRequests(PgRegister& reg, const std::vector<int64_t>& numbers);

// A customer's data: every quote and request whose customer name or phone,
// or (of a request) contact name, e-mail or phone equals the text, letter
// case and surrounding spaces ignored.
struct CustomerData {
  std::vector<QuoteSummary> quotes;
  std::vector<RequestSummary> requests;
};
// Finds them, to show before deleting. An empty text finds nothing and is
// refused.
RegisterResult FindCustomerData(PgRegister& reg, std::string_view text, CustomerData& found);
// Deletes what FindCustomerData found, in one transaction.
RegisterResult ForgetCustomerData(PgRegister& reg, const CustomerData& found);

}  // namespace korvash
