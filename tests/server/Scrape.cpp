/*
 * Fetches a page over one raw connection, then reads numbers out of its text, so one fetched page
 * can serve several lookups.
 */
#include "Scrape.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "Loopback.h"

namespace srvtest {

std::string HttpExchange(unsigned short nPort, const std::string& request) {
  RawClient c(nPort);
  c.TrySend(Bytes(request.begin(), request.end()));  // a listener at its cap closes before it reads
  const Bytes answer = c.ReadToEnd();
  return std::string(answer.begin(), answer.end());
}

std::string ScrapePage(unsigned short nPort) {
  const std::string answer = HttpExchange(nPort, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(answer.compare(0, 15, "HTTP/1.1 200 OK"), 0) << answer;
  const size_t nBody = answer.find("\r\n\r\n");
  return nBody == std::string::npos ? std::string() : answer.substr(nBody + 4);
}

double SeriesValue(const std::string& page, const std::string& series) {
  const std::string line = "\n" + series + " ";
  const size_t at = ("\n" + page).find(line);
  if (at == std::string::npos) return -1;
  // The searched text has one newline more than page, hence the minus one: with page "a 5" and
  // series "a", at is 0, line is 3 long, and offset 2 is the "5".
  return strtod(page.c_str() + at + line.size() - 1, nullptr);
}

}  // namespace srvtest
