#include <array>

#include <gtest/gtest.h>

#include "http/HttpClient.h"
#include "http/ScriptedServer.h"
#include "http/UrlOrigin.h"

namespace sorn::tests {

using platform::HttpRequest;
using platform::HttpResponse;
using platform::TransportError;

namespace {

TEST(Redirect, ChangesTheMethodByStatus) {
  const std::array<const char*, 4> cases[] = {
      {"301 Moved", "POST", "GET", ""},
      {"303 See Other", "POST", "GET", ""},
      {"307 Temporary", "POST", "POST", "one,two"},
      {"308 Permanent", "POST", "POST", "one,two"},
      {"302 Found", "GET", "GET", ""},
  };
  for (const auto& [status, method, methodAfter, bodyAfter] : cases) {
    ScriptedServer server([&status](const Request& request, Connection& c) {
      if (request.target != "/from/here") return c.answer("200 OK", "arrived");
      c.answer(status, "moved", {"Location: ../to/./there?q=1"});
    });
    HttpClient client;
    HttpRequest request = HttpClient::get(server.url("/from/here"));
    request.method = method;
    if (request.method == "POST") request.body.pieces = {"one,", "two"};
    request.headers = {{"Authorization", "sig x"}, {"Content-Type", "application/json"}};
    EXPECT_EQ(client.answerOf(std::move(request)).body, "arrived") << status;
    ASSERT_EQ(server.requests().size(), 2u) << status;
    const Request second = server.requests()[1];
    EXPECT_EQ(second.method, methodAfter) << status;
    EXPECT_EQ(second.body, bodyAfter) << status;
    EXPECT_EQ(second.header("Authorization"), "sig x") << status;
  }
}

TEST(Redirect, ToAnotherOriginIsFollowedWithoutCredentialsOrNotAtAll) {
  ScriptedServer other([](const Request&, Connection& c) { c.answer("200 OK", "other"); });
  const std::string target = other.url("/there");
  ScriptedServer server([&](const Request&, Connection& c) {
    c.answer("307 Temporary", "stay", {"Location: " + target, "X-Mark: 1"});
  });
  HttpClient client;
  HttpRequest request = HttpClient::post(server.url("/"), {"body"});
  request.headers = {{"Authorization", "sig x"}, {"X-Plain", "y"}};
  HttpRequest signedRequest = request;
  signedRequest.staysOnOrigin = true;

  EXPECT_EQ(client.answerOf(std::move(request)).body, "other");
  ASSERT_EQ(other.requests().size(), 1u);
  EXPECT_EQ(other.requests()[0].header("Authorization"), "");
  EXPECT_EQ(other.requests()[0].header("X-Plain"), "y");
  EXPECT_EQ(other.requests()[0].body, "body");

  const HttpResponse answer = client.answerOf(std::move(signedRequest));
  EXPECT_EQ(answer.status, 307);
  EXPECT_EQ(answer.body, "stay");
  EXPECT_EQ(answer.header("X-Mark"), "1");
  EXPECT_EQ(other.requests().size(), 1u);
}

// One port, three names for the machine: only the written origin counts, in whichever case.
TEST(Redirect, ComparesSchemeHostAndPort) {
  std::string target;
  ScriptedServer server([&](const Request& request, Connection& c) {
    if (request.target == "/there") return c.answer("200 OK");
    c.answer("302 Found", "", {"Location: " + target + "/there"});
  });
  const std::string port = server.origin().substr(server.origin().rfind(':'));
  const std::pair<std::string, int> cases[] = {{"http://LocalHost", 200},
                                               {"http://127.0.0.1", 302},
                                               {"https://localhost", 302},
                                               {"ftp://localhost", 302}};
  for (const auto& [origin, status] : cases) {
    target = origin + port;
    HttpClient client;
    HttpRequest request = HttpClient::get("http://localhost" + port + "/");
    request.staysOnOrigin = true;
    EXPECT_EQ(client.answerOf(std::move(request)).status, status) << origin;
  }
}

TEST(UrlOrigin, NamesTheHostWithAPortThatIsWrittenThoughItIsTheSchemesOwn) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"http://host:80/a", "host:80"},     {"https://Host.Example:443", "Host.Example:443"},
      {"http://[::1]:80/", "[::1]:80"},    {"https://user:word@host:443/?x=:1", "host:443"},
      {"http://host/a", std::nullopt},     {"https://host:80/", std::nullopt},
      {"http://host:8080/", std::nullopt}, {"no address", std::nullopt},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(http::hostWithOwnPort(url), host) << url;
}

// Through a proxy, which sees the fields of every host.
TEST(Redirect, TakesAWrittenPortAlongOnItsOwnOriginAlone) {
  ScriptedServer proxy([](const Request& request, Connection& c) {
    if (request.target.ends_with("/first")) return c.answer("307 There", "", {"Location: /second"});
    if (request.target.ends_with("/second"))
      return c.answer("307 There", "", {"Location: http://other.test/third"});
    c.answer("200 OK");
  });
  ::setenv("http_proxy", proxy.origin().c_str(), 1);
  HttpClient client;
  EXPECT_EQ(client.answerOf(HttpClient::get("http://service.test:80/first")).status, 200);
  ::unsetenv("http_proxy");
  const auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].header("Host"), "service.test:80");
  EXPECT_EQ(requests[1].header("Host"), "service.test:80");
  EXPECT_EQ(requests[2].header("Host"), "other.test");
}

TEST(Redirect, EndsInAnErrorWhenItGoesInCirclesOrElsewhereAndIsAnAnswerWithoutATarget) {
  ScriptedServer server([](const Request& request, Connection& c) {
    if (request.target == "/circle") c.answer("302 Found", "", {"Location: /circle"});
    if (request.target == "/file") c.answer("302 Found", "", {"Location: file:///etc/hostname"});
    if (request.target == "/bare") c.answer("302 Found", "bare");
    if (request.target == "/created") c.answer("201 Created", "made", {"Location: /there"});
    if (request.target == "/same") c.answer("304 Not Modified", "", {"Location: /there"});
  });
  HttpClient client;
  EXPECT_EQ(client.errorOf(HttpClient::get(server.url("/circle"))), TransportError::tooManyRedirects);
  EXPECT_EQ(server.requests().size(), 21u);
  EXPECT_EQ(client.errorOf(HttpClient::get(server.url("/file"))), TransportError::unsupportedUrl);
  EXPECT_EQ(client.answerOf(HttpClient::get(server.url("/bare"))).body, "bare");
  EXPECT_EQ(client.answerOf(HttpClient::get(server.url("/created"))).status, 201);
  EXPECT_EQ(client.answerOf(HttpClient::get(server.url("/same"))).status, 304);
}

}  // namespace
}  // namespace sorn::tests
