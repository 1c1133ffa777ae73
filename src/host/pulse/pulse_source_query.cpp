/*
 * Asks the sound server for its sources or its default source, turning libpulse's callback replies
 * into calls that wait. Each query keeps a Reply in its own frame and passes its address as the
 * callback's user data. The callback fills the caller's result, sets done and signals the
 * connection, which lets AwaitReply finish and report success or the reason for failure.
 */
#include "host/pulse/pulse_source_query.h"

#include <pulse/introspect.h>
#include <pulse/operation.h>

namespace talven::host {

namespace {

// What an introspection reply fills in, and how the waiting thread learns it is complete.
template <typename Result>
struct Reply {
  PulseConnection* connection;
  Result* result;
  bool done = false;
  bool failed = false;
};

// Waits for an introspection operation's reply; cancels it (so no callback comes later) when none comes.
template <typename Result>
bool AwaitReply(PulseConnection& connection, PulseConnection::Locked& locked, pa_operation* operation,
                Reply<Result>& reply, std::string& why) {
  if (operation == nullptr) {
    why = "the sound server refused the question (" + connection.ErrorText() + ")";
    return false;
  }
  const bool answered = connection.WaitUntil(locked, [&reply] { return reply.done; });
  // The reply lives in the querying function's frame, so a callback after the return would write
  // to memory no longer in use.
  if (!answered) pa_operation_cancel(operation);
  pa_operation_unref(operation);
  if (!answered || reply.failed) {
    why = "the sound server did not list its sources (" + connection.ErrorText() + ")";
    return false;
  }
  return true;
}

void OnSourceInfo(pa_context* /*context*/, const pa_source_info* info, int end_of_list, void* user_data) {
  auto* reply = static_cast<Reply<std::vector<PulseSource>>*>(user_data);
  // libpulse calls once for each source with end_of_list at 0, then a last time with a positive
  // value at the end of the list or a negative one on failure. Only that last call completes the
  // reply.
  if (end_of_list != 0 || info == nullptr) {
    reply->failed = end_of_list < 0;
    reply->done = true;
    reply->connection->Signal();
    return;
  }
  // The strings are copied because libpulse keeps info valid only during the callback. Entries are
  // appended, so those received before a failure stay in the caller's vector.
  reply->result->push_back(PulseSource{info->name != nullptr ? info->name : "",
                                       info->description != nullptr ? info->description : ""});
}

void OnServerInfo(pa_context* /*context*/, const pa_server_info* info, void* user_data) {
  auto* reply = static_cast<Reply<std::string>*>(user_data);
  // Null info means the request failed. A null default name still counts as an answer and leaves
  // the caller's string as it was.
  if (info == nullptr) {
    reply->failed = true;
  } else if (info->default_source_name != nullptr) {
    *reply->result = info->default_source_name;
  }
  reply->done = true;
  reply->connection->Signal();
}

}  // namespace

bool QueryPulseSources(PulseConnection& connection, PulseConnection::Locked& locked,
                       std::vector<PulseSource>& sources, std::string& why) {
  Reply<std::vector<PulseSource>> reply{&connection, &sources};
  return AwaitReply(connection, locked,
                    pa_context_get_source_info_list(connection.Context(), &OnSourceInfo, &reply), reply, why);
}

bool QueryPulseDefaultSource(PulseConnection& connection, PulseConnection::Locked& locked,
                             std::string& source_name, std::string& why) {
  Reply<std::string> reply{&connection, &source_name};
  return AwaitReply(connection, locked,
                    pa_context_get_server_info(connection.Context(), &OnServerInfo, &reply), reply, why);
}

}  // namespace talven::host
