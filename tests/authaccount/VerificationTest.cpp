// A whole verification as a host drives it: request 308, the questions of reply 309, request
// 310 with the answers, the verdict of reply 311; packets to the byte, the calls on the TCP
// client in order, the events and the component's lines.
#include <string.h>

#include "AccountFixture.h"

namespace authtest {
namespace {

// The answer form for the questions of ReachAnswering: two answers to the type-1 item.
QuestionBlock Answers() {
  QuestionBlock block;
  memset(&block, 0, sizeof block);
  block.Answer.chItemCount = 1;
  ::AnswerItem& item = block.Answer.Items[0];
  item.chMbItemId = MB_ITEM_QUESTIONS;
  item.Questions.chQuestionCount = 2;
  item.Questions.Entries[0].ushQuestionId = 11;
  strcpy(item.Questions.Entries[0].szQuestion, "a1");
  item.Questions.Entries[1].ushQuestionId = 12;
  strcpy(item.Questions.Entries[1].szQuestion, "blue");
  return block;
}

// The same answers as the server reads them.
Bytes AnswerItems() {
  Bytes content = ByteWriter().U8(2).U16(11).Text8("a1").U16(12).Text8("blue").Get();
  return AnswerItem(1, content);
}

TEST_F(AuthAccountTest, WholeVerificationSendsBothRequestsAndDeliversTheKey) {
  MakeReady();
  Factory()->ClearCalls();
  m_debug.Clear();

  ReachAnswering();
  RequestFrame frame308 = Frame308();
  Bytes packet308 = TakeSent(frame308);
  EXPECT_EQ(Request308(frame308, Operation()), packet308);
  const Event& question = m_sink.Events.back();
  EXPECT_EQ(1, question.Questions.Question.chItemCount);
  EXPECT_EQ(MB_ITEM_QUESTIONS, question.Questions.Question.Items[0].chMbItemId);
  EXPECT_EQ(12, question.Questions.Question.Items[0].Questions.Entries[1].ushQuestionId);
  EXPECT_STREQ("q2", question.Questions.Question.Items[0].Questions.Entries[1].szQuestion);

  QuestionBlock answers = Answers();
  ASSERT_EQ(1u, m_pAccount->VerifyAnswer(&answers));
  RequestFrame frame310 = Frame310(0x1234, 0x5678);
  Bytes packet310 = TakeSent(frame310);
  EXPECT_EQ(Request310(frame310, 1, AnswerItems()), packet310);

  ReplyHead head;
  head.ulResult = 0;
  const Bytes sppKey = {0x5A, 0x00, 0xFF, 0x10};
  Bytes reply = Reply311(head, sppKey, "ok");
  ASSERT_EQ(1, Factory()->FireReceive(reply.data(), int(reply.size())));

  ASSERT_EQ(2u, m_sink.Events.size());
  EXPECT_EQ("OnAuthSignature", m_sink.Events[1].strKind);
  EXPECT_EQ(sppKey, m_sink.Events[1].SppKey);

  // Request 308 on a fresh connection; 310 on the connection reply 309 came on; closed after 311.
  const std::vector<std::string> expected = {"Unadvise(1131)",
                                             "Close",
                                             "Advise(1131,0)",
                                             "Connect",
                                             "Send(" + std::to_string(packet308.size()) + ")",
                                             "Send(" + std::to_string(packet310.size()) + ")",
                                             "Unadvise(1131)",
                                             "Close",
                                             "Advise(1131,0)"};
  EXPECT_EQ(expected, ClientCalls());

  const std::string strTime = TimeTail(s_dwNow);
  const std::vector<std::string> lines = ComponentLines();
  const std::vector<std::string> expectedLines = {
      "[Trace]" + Cp936("开始验证Auth帐号, time ") + strTime,
      ("[Trace]CAuthAccount::VerifyAuthSignature, dwBusinessID = 16909060,\t\t\tdwOperationType = 2, "
       "dwSubOperatureType = 3,\t\t\tdwAppId = -1582119980, dwUin = 10001, dwToUin = 20002, "
       "dwMoney = 500"),
      "[Trace]TProtocalHandler::Connect Success ! time : " + strTime,
      "[Trace]" + Cp936("发送包! time : ") + strTime,
      "[Trace]" + Cp936("收到包! time : ") + strTime,
      "[Trace]Get Verify Info Success! time : " + strTime,
      "[Trace]" + Cp936("开始验证答案, time ") + strTime,
      "[Trace]" + Cp936("发送包! time : ") + strTime,
      "[Trace]" + Cp936("收到包! time : ") + strTime,
      "[Trace]ushBusinessCode = 7,",
      "[Trace]" + Cp936("密保签名验证通过! time : ") + strTime,
  };
  EXPECT_EQ(expectedLines, lines);
  EXPECT_TRUE(m_debug.Contains(
      "[Trace]ushBusinessCode = 7,\n ushSourceId = 4660,\n ushDestinationId = 22136, \n\t\t\tdwUin = "
      "10001,\n ulResult = 0, \n ushSppKeyLen = 4, \n, Message = ok\n"));
}

// The key text keys both requests and their replies: "Hex:" and the login key in upper case.
TEST_F(AuthAccountTest, EveryRequestIsSealedWithTheHexKeyText) {
  MakeReady();
  const unsigned char key[16] = {0xAB, 0xCD, 0xEF, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF};
  ASSERT_EQ(1u, m_pAccount->SetLoginInfo(kUin, key, 16, m_signature.data(), int(m_signature.size())));
  Factory()->ClearCalls();
  VerifyAndConnect();
  EXPECT_EQ(1u, TestFactoryJournal(Factory(), {"GetOutputSize(1046,"}).size());
  for (const std::string& strLine : TestFactoryJournal(Factory(), {"GetOutputSize(1046,", "Transform(1046,"}))
    EXPECT_NE(std::string::npos, strLine.find(",Hex:ABCDEF01000000000000000000007FFF)")) << strLine;
}

TEST_F(AuthAccountTest, GetAuthSignatureSendsRequest308WithoutExtraData) {
  MakeReady();
  VerifyFields fields = Operation();
  ASSERT_EQ(
      1u, m_pAccount->GetAuthSignature(fields.dwBusinessID, fields.dwOperationType, fields.dwSubOperatureType,
                                       fields.dwAppId, fields.dwToUin, fields.dwMoney));
  ASSERT_EQ(1, Factory()->FireConnectSuccess());
  RequestFrame frame = Frame308();
  Bytes packet = TakeSent(frame);
  fields.ExtraData.clear();
  EXPECT_EQ(Request308(frame, fields), packet);
  EXPECT_TRUE(m_debug.Contains(
      TraceLine("CAuthAccount::GetAuthSignature, dwBusinessID = 16909060,\t\t\tdwOperationType = 2, "
                "dwSubOperatureType = 3,\t\t\tdwAppId = -1582119980, dwToUin = 20002, dwMoney = 500")));
}

// Extra data: a null pointer still sends the length, with zero bytes; a length beyond the
// 258-byte field or below zero is refused before anything is abandoned or sent.
TEST_F(AuthAccountTest, ExtraDataLengthIsSentAsGivenWithinItsField) {
  MakeReady();
  VerifyFields fields = Operation();
  ASSERT_EQ(1u, m_pAccount->VerifyAuthSignature(fields.dwBusinessID, fields.dwOperationType,
                                                fields.dwSubOperatureType, fields.dwAppId, fields.dwToUin,
                                                fields.dwMoney, nullptr, 10));
  ASSERT_EQ(1, Factory()->FireConnectSuccess());
  RequestFrame frame = Frame308();
  Bytes packet = TakeSent(frame);
  fields.ExtraData.assign(10, 0);
  EXPECT_EQ(Request308(frame, fields), packet);

  Bytes full(258, 0xEE);
  ASSERT_EQ(1u, m_pAccount->VerifyAuthSignature(1, 2, 3, 4, 5, 6, full.data(), 258));
  ASSERT_EQ(1, Factory()->FireConnectSuccess());
  fields = VerifyFields{1, 2, 3, 4, full, 5, 6};
  frame = Frame308();
  packet = TakeSent(frame);
  EXPECT_EQ(Request308(frame, fields), packet);

  Bytes tooLong(259, 0xEE);
  for (int nLen : {259, -1, 0x10000}) {
    Factory()->ClearCalls();
    m_debug.Clear();
    int nSent = Factory()->SentCount();
    EXPECT_EQ(0u, m_pAccount->VerifyAuthSignature(1, 2, 3, 4, 5, 6, tooLong.data(), nLen)) << nLen;
    EXPECT_EQ(nSent, Factory()->SentCount());
    EXPECT_TRUE(ClientCalls().empty()) << nLen;
    EXPECT_EQ(1, CountLines(ErrorLine("TProtocalHandler::SendPackage Fail ! time : " + TimeTail(s_dwNow))))
        << nLen;
  }
}

// A second SetLoginInfo with a shorter signature: the requests carry only the new length.
TEST_F(AuthAccountTest, RequestsUseTheLatestLoginData) {
  MakeReady();
  m_signature = {0x01, 0x02, 0x03};
  ASSERT_EQ(1u, SetLogin(m_signature));
  VerifyAndConnect();
  RequestFrame frame = Frame308();
  Bytes packet = TakeSent(frame);
  EXPECT_EQ(Request308(frame, Operation()), packet);
}

// Request 310 carries the IDs of the last successful reply 309; 0xFFFF after Initialize or
// Stop, and the earlier IDs after a refused reply 309.
TEST_F(AuthAccountTest, Request310CarriesTheIdsOfTheLastAcceptedQuestions) {
  MakeReady();
  QuestionBlock answers = Answers();
  ASSERT_EQ(1u, m_pAccount->VerifyAnswer(&answers));
  ASSERT_EQ(1, Factory()->FireConnectSuccess());
  RequestFrame frame = Frame310(0xFFFF, 0xFFFF);
  ExpectSent310(frame, 1, AnswerItems());

  ReachAnswering();
  VerifyAndConnect();
  ReplyHead refused;
  refused.ushSourceId = 1;
  refused.ushDestinationId = 2;
  refused.ulResult = 0;
  Bytes reply = Reply309(refused, "no");
  ASSERT_EQ(1, Factory()->FireReceive(reply.data(), int(reply.size())));
  ASSERT_EQ(1u, m_pAccount->VerifyAnswer(&answers));
  ASSERT_EQ(1, Factory()->FireConnectSuccess());
  frame = Frame310(0x1234, 0x5678);
  ExpectSent310(frame, 1, AnswerItems());

  m_pAccount->Stop();
  ASSERT_EQ(1u, m_pAccount->Initialize(nullptr));
  ASSERT_EQ(1u, m_pAccount->VerifyAnswer(&answers));
  ASSERT_EQ(1, Factory()->FireConnectSuccess());
  frame = Frame310(0xFFFF, 0xFFFF);
  ExpectSent310(frame, 1, AnswerItems());
}

// A host that answers from inside OnVerifyQuestion: request 310 goes out at once, on the
// same connection, with the IDs of the reply being delivered.
TEST_F(AuthAccountTest, HostMayAnswerFromInsideOnVerifyQuestion) {
  MakeReady();
  QuestionBlock answers = Answers();
  DWORD dwAnswerResult = 0;
  m_sink.OnEvent = [&](const Event& event) {
    if (event.strKind == "OnVerifyQuestion") dwAnswerResult = m_pAccount->VerifyAnswer(&answers);
  };
  ReachAnswering();
  EXPECT_EQ(1u, dwAnswerResult);
  RequestFrame frame = Frame310(0x1234, 0x5678);
  ExpectSent310(frame, 1, AnswerItems());
  EXPECT_EQ(2, Factory()->SentCount());
}

}  // namespace
}  // namespace authtest
