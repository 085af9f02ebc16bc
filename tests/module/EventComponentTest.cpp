// Event subscriptions and firing over a snapshot, with sinks that change the subscriptions
// or release the component from inside their calls.
#include <functional>
#include <string>
#include <vector>

#include "ModuleFixture.h"

namespace moduletest {
namespace {

using CQuiet = CTestComponent<kQuietId>;

// Writes its calls as "name:arguments" into a journal that the four fixture sinks share, so a
// single list shows both who was called and in which order.
struct Sink : ITestEvents {
  std::string strName;
  std::vector<std::string>* pJournal = nullptr;
  std::function<void()> fnDuring;  // runs inside each call, after it was recorded

  int GetVersion() override { return 1; }
  void OnOne(DWORD dwValue) override { Record(strName + ":" + std::to_string(dwValue)); }
  void OnTwo(const char* lpszText, DWORD dwValue) override {
    Record(strName + ":" + lpszText + "," + std::to_string(dwValue));
  }
  void Record(const std::string& strCall) {
    pJournal->push_back(strCall);
    if (fnDuring) fnDuring();
  }
};

class EventTest : public ModuleTest {
 public:
  void SetUp() override {
    ModuleTest::SetUp();
    pComponent = MakeListed<kQuietId>();
    // TearDown releases what is in this list. A test that releases pComponent itself must clear
    // the list first, or TearDown would call Release on a deleted object.
    m_lstLeftOver.push_back(pComponent);
    const char* names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) {
      Sinks[i].strName = names[i];
      Sinks[i].pJournal = &Journal;
    }
  }
  // The sinks lie in one array, so A has the lowest address and D the highest.
  void Advise(int nSink, DWORD dwUserData = 0) {
    pComponent->Advise(static_cast<ITestEvents*>(&Sinks[nSink]), dwUserData);
  }
  // Unadvise takes a void*, so the cast decides which address identifies the sink. It has to be
  // the same ITestEvents pointer that Advise passes.
  DWORD Unadvise(int nSink) { return pComponent->Unadvise(static_cast<ITestEvents*>(&Sinks[nSink])); }
  std::vector<std::string> FireOne(DWORD dwValue) {
    // Clearing first makes the result cover this one round and nothing before it.
    Journal.clear();
    pComponent->FireOne(dwValue);
    return Journal;
  }

  CQuiet* pComponent = nullptr;
  Sink Sinks[4];
  std::vector<std::string> Journal;
};

typedef std::vector<std::string> Calls;

TEST_F(EventTest, FiresEverySinkOnceInAddressOrderWithTheArguments) {
  EXPECT_EQ(Calls{}, FireOne(1)) << "no sink subscribed";
  // Subscribed in the order C, A, B, so the expected A, B, C can come neither from the order of
  // subscription nor from its reverse.
  Advise(2);
  Advise(0);
  Advise(1);
  EXPECT_EQ((Calls{"A:7", "B:7", "C:7"}), FireOne(7));
  Journal.clear();
  pComponent->FireTwo("text", 0xFFFFFFFFu);
  EXPECT_EQ((Calls{"A:text,4294967295", "B:text,4294967295", "C:text,4294967295"}), Journal);
}

TEST_F(EventTest, AdviseAndUnadviseKeepOneEntryPerSink) {
  // A null sink leaves no entry behind: the firing calls nobody, and Unadvise(nullptr) finds
  // nothing to remove and returns 0.
  pComponent->Advise(nullptr, 1);
  EXPECT_EQ(Calls{}, FireOne(1));
  EXPECT_EQ(0u, pComponent->Unadvise(nullptr));

  Advise(0, 10);
  // The second Advise replaces the first instead of adding to it, so one Unadvise returns 1 and
  // the next already returns 0.
  Advise(0, 20);
  EXPECT_EQ(Calls{"A:1"}, FireOne(1)) << "subscribed twice, called once";
  EXPECT_EQ(1u, Unadvise(0));
  EXPECT_EQ(0u, Unadvise(0));
  EXPECT_EQ(Calls{}, FireOne(2));
}

TEST_F(EventTest, ChangesDuringAFiringFollowTheSnapshot) {
  // Round1 is the journal of the firing in which nActor makes the change, Round2 that of the next
  // firing.
  struct Case {
    const char* lpszName;
    int nActor;  // the sink whose call makes the change
    std::function<void(EventTest&)> fnChange;
    Calls Round1;
    Calls Round2;
  };
  // A sink removed before its turn is skipped at once, as when A removes B and round 1 is A, C. A
  // sink added during the round waits for the next one: D first appears in round 2. Subscribing
  // again causes no second call within the same round.
  const Case cases[] = {
      {"A unsubscribes B", 0, [](EventTest& t) { t.Unadvise(1); }, {"A:1", "C:1"}, {"A:2", "C:2"}},
      {"B unsubscribes A", 1, [](EventTest& t) { t.Unadvise(0); }, {"A:1", "B:1", "C:1"}, {"B:2", "C:2"}},
      {"B unsubscribes itself",
       1,
       [](EventTest& t) { t.Unadvise(1); },
       {"A:1", "B:1", "C:1"},
       {"A:2", "C:2"}},
      {"B subscribes D",
       1,
       [](EventTest& t) { t.Advise(3); },
       {"A:1", "B:1", "C:1"},
       {"A:2", "B:2", "C:2", "D:2"}},
      {"C subscribes A again",
       2,
       [](EventTest& t) { t.Advise(0, 5); },
       {"A:1", "B:1", "C:1"},
       {"A:2", "B:2", "C:2"}},
      {"B unsubscribes and subscribes itself",
       1,
       [](EventTest& t) {
         t.Unadvise(1);
         t.Advise(1);
       },
       {"A:1", "B:1", "C:1"},
       {"A:2", "B:2", "C:2"}},
  };
  for (const Case& c : cases) {
    // All four are removed, because an earlier case may have left D subscribed or taken A or B
    // out. Each case then starts from A, B and C.
    for (int i = 0; i < 4; ++i) Unadvise(i);
    for (int i = 0; i < 3; ++i) Advise(i);
    bool bDone = false;  // the change is made once, in the first round
    Sinks[c.nActor].fnDuring = [&] {
      if (!bDone) c.fnChange(*this);
      bDone = true;
    };
    EXPECT_EQ(c.Round1, FireOne(1)) << c.lpszName;
    EXPECT_EQ(c.Round2, FireOne(2)) << c.lpszName;
    // The closure refers to bDone, which ends with this pass of the loop, so it must be gone
    // before the sinks are fired again.
    Sinks[c.nActor].fnDuring = nullptr;
  }
}

TEST_F(EventTest, ASinkMayReleaseTheComponentDuringAGuardedOperation) {
  m_lstLeftOver.clear();
  Advise(0);
  Advise(1);
  // A releases while the guard is open, so the deletion waits. Inside the guard nDeletions is
  // still 0 and B gets its call; both counters read 1 once Guarded has returned.
  Sinks[0].fnDuring = [&] { pComponent->Release(0); };
  pComponent->Guarded([&] {
    pComponent->FireOne(1);
    EXPECT_EQ(0, g_Lifecycle.nDeletions);
    EXPECT_EQ((Calls{"A:1", "B:1"}), Journal) << "the round goes on after the release";
  });
  EXPECT_EQ(1, g_Lifecycle.nShutdowns);
  EXPECT_EQ(1, g_Lifecycle.nDeletions);
  EXPECT_EQ(0, LiveComponentCount());
}

TEST_F(EventTest, ASinkMayReleaseTheComponentDuringAnUnguardedFiring) {
  m_lstLeftOver.clear();
  Advise(0);
  Advise(1);
  // No guard is opened here by the test. The firing itself has to keep the component alive until B
  // was called, and the deletion has happened by the time FireOne returns.
  Sinks[0].fnDuring = [&] {
    pComponent->Release(0);
    EXPECT_EQ(0, g_Lifecycle.nDeletions) << "deleted under the running firing";
  };
  pComponent->FireOne(1);
  EXPECT_EQ((Calls{"A:1", "B:1"}), Journal);
  EXPECT_EQ(1, g_Lifecycle.nDeletions);
  EXPECT_EQ(0, LiveComponentCount());
}

TEST_F(EventTest, EventsFiredWhileTheComponentIsDeletedDeleteNothingTwice) {
  m_lstLeftOver.clear();
  Advise(0);
  g_Lifecycle.fnOnShutdown = [&] { pComponent->FireOne(1); };
  // Runs in the destructor of CTestComponent, when the base class that holds the subscriptions is
  // still intact, so the event reaches A.
  g_Lifecycle.fnOnDelete = [&] { pComponent->FireOne(2); };
  // Releases again from both nested events, once during the shutdown and once during the
  // destructor. Neither call may start a second deletion, so both counters stay at 1.
  Sinks[0].fnDuring = [&] { pComponent->Release(0); };
  pComponent->Release(0);
  EXPECT_EQ((Calls{"A:1", "A:2"}), Journal);
  EXPECT_EQ(1, g_Lifecycle.nShutdowns);
  EXPECT_EQ(1, g_Lifecycle.nDeletions);
  EXPECT_EQ(0, LiveComponentCount());
}

// Advise removes an earlier subscription through the virtual Unadvise.
class CCountingUnadvise : public CQuiet {
 public:
  DWORD Unadvise(void* pSink) override {
    ++nUnadviseCalls;
    return CQuiet::Unadvise(pSink);
  }
  int nUnadviseCalls = 0;
};

TEST_F(EventTest, AdviseGoesThroughTheVirtualUnadvise) {
  CCountingUnadvise* pCounting = new CCountingUnadvise;
  // MakeListed builds only the plain CTestComponent, so this subclass is listed by hand.
  SetLiveComponent(pCounting, kQuietId, 0);
  // Has no journal, which is fine only because no event is fired at it in this test.
  Sink sink;
  pCounting->Advise(static_cast<ITestEvents*>(&sink), 1);
  // Advise calls Unadvise even for a sink that was not subscribed, hence 1 after the very first
  // Advise.
  EXPECT_EQ(1, pCounting->nUnadviseCalls);
  pCounting->Release(0);
}

}  // namespace
}  // namespace moduletest
