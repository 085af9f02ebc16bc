// What the limit server's shared state decides, request by request, on its own store and on
// Redis: a nonce seen gets the decision it got, a 308 opens one of its candidates, a 310 uses
// its session up once and counts wrong answers against the failure budget. Each case's requests
// reach Redis in one pipeline, so the order of the decisions is tested too.
#include <gtest/gtest.h>
#include <poll.h>

#include <memory>
#include <string>
#include <vector>

#include "RedisProcess.h"
#include "bench/limit/MemoryState.h"
#include "bench/limit/RedisState.h"

namespace {

using bench::limit::Ask;
using bench::limit::Lifetimes;

enum : int32_t {
  kVerified = bench::limit::kDecidedVerified,
  kWrong = bench::limit::kDecidedWrong,
  kLocked = bench::limit::kDecidedLocked,
  kNoSession = bench::limit::kDecidedNoSession,
};

struct Step {
  uint32_t dwUin;
  uint8_t chNonce;     // the nonce's first byte; the rest zero
  bool bAnswer;        // a 310, else a 308
  uint16_t ushIds[2];  // 308: the candidates; 310: the session
  bool bRight;
  int32_t nWant;  // 308: the session opened (0: none); 310: the decision
};

constexpr Step Open(uint8_t chNonce, uint16_t a, uint16_t b, int32_t nWant, uint32_t dwUin = 1) {
  return {dwUin, chNonce, false, {a, b}, false, nWant};
}
constexpr Step Use(uint8_t chNonce, uint16_t ushId, bool bRight, int32_t nWant, uint32_t dwUin = 1) {
  return {dwUin, chNonce, true, {ushId, 0}, bRight, nWant};
}

struct Case {
  const char* lpszName;
  std::vector<Step> steps;
};

const Case kCases[] = {
    {"ResentOpenGetsItsSession", {Open(1, 7, 8, 7), Open(1, 9, 10, 7)}},
    {"TakenCandidateOpensTheSecond", {Open(1, 7, 8, 7), Open(2, 7, 9, 9)}},
    {"NoCandidateFree", {Open(1, 7, 8, 7), Open(2, 8, 9, 8), Open(3, 7, 8, 0)}},
    {"SessionUsedUpOnce",
     {Open(1, 5, 6, 5), Use(2, 5, true, kVerified), Use(3, 5, true, kNoSession), Use(2, 5, true, kVerified)}},
    {"NeverOpened", {Use(1, 42, true, kNoSession)}},
    {"SessionsOfOneAccountOnly",
     {Open(1, 5, 6, 5, 1), Use(2, 5, true, kNoSession, 2), Use(3, 5, true, kVerified, 1)}},
    {"FifthWrongAnswerLocks",
     {Open(1, 1, 2, 1), Use(2, 1, false, kWrong), Open(3, 3, 4, 3), Use(4, 3, false, kWrong),
      Open(5, 5, 6, 5), Use(6, 5, false, kWrong), Open(7, 7, 8, 7), Use(8, 7, false, kWrong),
      Open(9, 9, 10, 9), Use(10, 9, false, kWrong), Open(11, 11, 12, 11), Use(12, 11, true, kLocked)}},
    {"RightAnswerClearsTheBudget",
     {Open(1, 1, 2, 1), Use(2, 1, false, kWrong), Open(3, 3, 4, 3), Use(4, 3, false, kWrong),
      Open(5, 5, 6, 5), Use(6, 5, false, kWrong), Open(7, 7, 8, 7), Use(8, 7, false, kWrong),
      Open(9, 9, 10, 9), Use(10, 9, true, kVerified), Open(11, 11, 12, 11), Use(12, 11, false, kWrong)}},
};

class Decisions : public bench::limit::DecisionSink {
 public:
  void OnDecided(int32_t nDecided) override { m_lstDecided.push_back(nDecided); }
  std::vector<int32_t> m_lstDecided;
};

enum class Kind { kMemory, kRedis };

class SharedStateTest : public testing::TestWithParam<std::tuple<Kind, Case>> {
 protected:
  void SetUp() override {
    if (std::get<0>(GetParam()) == Kind::kMemory) {
      m_pState = std::make_unique<bench::limit::MemoryState>(m_sink, Lifetimes());
      return;
    }
    srvtest::SharedRedis().Command({"FLUSHALL"});
    auto redis = std::make_unique<bench::limit::RedisState>(m_sink, Lifetimes());
    std::string error;
    ASSERT_TRUE(redis->Connect(srvtest::SharedRedis().Target(), error)) << error;
    m_pState = std::move(redis);
  }

  // Every step asked in one turn, then the decisions waited for.
  std::vector<int32_t> Decide(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      Ask ask;
      ask.dwUin = s.dwUin;
      ask.nonce[0] = s.chNonce;
      ask.bAnswer = s.bAnswer;
      ask.ushIds[0] = s.ushIds[0];
      ask.ushIds[1] = s.ushIds[1];
      ask.bRight = s.bRight;
      m_pState->Decide(ask);
    }
    EXPECT_TRUE(m_pState->Flush());
    while (m_pState->Fd() >= 0 && m_sink.m_lstDecided.size() < steps.size()) {
      pollfd p = {m_pState->Fd(), POLLIN, 0};
      if (poll(&p, 1, 5000) != 1 || !m_pState->OnReadable()) break;
    }
    return m_sink.m_lstDecided;
  }

  Decisions m_sink;
  std::unique_ptr<bench::limit::SharedState> m_pState;
};

TEST_P(SharedStateTest, DecidesEachRequest) {
  const std::vector<Step>& steps = std::get<1>(GetParam()).steps;
  std::vector<int32_t> want;
  for (const Step& s : steps) want.push_back(s.nWant);
  EXPECT_EQ(Decide(steps), want);
}

INSTANTIATE_TEST_SUITE_P(Limit, SharedStateTest,
                         testing::Combine(testing::Values(Kind::kMemory, Kind::kRedis),
                                          testing::ValuesIn(kCases)),
                         [](const testing::TestParamInfo<std::tuple<Kind, Case>>& info) {
                           return std::string(std::get<0>(info.param) == Kind::kMemory ? "Memory" : "Redis") +
                                  "_" + std::get<1>(info.param).lpszName;
                         });

}  // namespace
