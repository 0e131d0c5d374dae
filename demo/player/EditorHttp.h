#pragma once

#include "EditorLink.h"
#include "TrackText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib
{
class Request;
class Response;
} // namespace httplib

namespace kelvane
{
// What the key editor's request handlers share: JSON answers and the fields
// of request bodies, read with the response made when they are wrong.
namespace editorhttp
{

using nlohmann::json;

constexpr int kRowsPerBeat = 8;
// Track names the show binds are short; the text form allows more.
constexpr size_t kMaxNameBytes = 255;

void Reply(httplib::Response &response, int status, const json &body);
// {"error": message} with the status.
void Refuse(httplib::Response &response, int status, const std::string &message);
// The body as a JSON object; false with the response made.
bool ReadBody(const httplib::Request &request, httplib::Response &response, json &body);
// An optional string field; false with the response made when it is there but no string.
bool ReadString(const json &body, const char *field, std::string &value, httplib::Response &response);
// The whole number field "row" from 0 to maxRow; false with the response made.
bool ReadRowField(const json &body, int64_t maxRow, int32_t &row, httplib::Response &response);
// A name that may stand between the text form's quotes as it is and could be
// a track: printable, without quotes, backslashes or slashes.
bool PlainName(const std::string &name);
// A key's value as the text writes it (1.2, not the float's 1.2000000476837158).
double JsonValue(float value);
// A track of the text or a name the show binds; false with the response
// made (naming the nearest name) when it is neither.
bool KnownTrack(const std::string &track, const std::vector<TextTrack> &parsed, const EditorShowState &state,
                httplib::Response &response);
// The interpolation of a key set without one: the key's own at that row, or
// that of the key before it, or linear.
KeyInterpolation DefaultInterpolation(const std::vector<TextTrack> &parsed, const std::string &track, int32_t row);
// The music's last row at the show's tempo (INT32_MAX while its length is unknown).
int64_t LastRow(const EditorShowState &state);

} // namespace editorhttp
} // namespace kelvane
