// A scraper's side of the metrics page, for the tests: one HTTP exchange over loopback, and the
// value of one series read off the page.
#pragma once

#include <stdint.h>

#include <string>

namespace srvtest {

// Sends the request and returns everything the server sends until it closes.
std::string HttpExchange(unsigned short nPort, const std::string& request);
// The page of GET /metrics (the answer's body; a failed expectation unless its status is 200).
std::string ScrapePage(unsigned short nPort);
// The value of the series (its name and labels as the page writes them, e.g.
// authserverd_requests_total{command="308",outcome="questions"}); -1 when the page has none.
double SeriesValue(const std::string& page, const std::string& series);

}  // namespace srvtest
