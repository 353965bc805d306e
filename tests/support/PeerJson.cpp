/*
 * Turns a jsoncpp value into compact text, which the second function wraps as an HTTP answer's
 * body.
 */
#include "tests/support/PeerJson.h"

namespace qz::test {

std::string toJson(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

HttpResponse jsonAnswer(const Json::Value& v) {
    return HttpResponse{200, {{"Content-Type", "application/json"}}, toJson(v)};
}

}  // namespace qz::test
