// The auth account component's log lines and its one message text. The Chinese texts are
// code page 936 bytes; the comment above each gives the text.
#pragma once

// lpszFreePath 为空，不合法参数
#define MSG_FREE_PATH_NULL "lpszFreePath \xce\xaa\xbf\xd5\xa3\xac\xb2\xbb\xba\xcf\xb7\xa8\xb2\xce\xca\xfd"
// lpszFreePath 路径不存在！
#define MSG_FREE_PATH_MISSING "lpszFreePath \xc2\xb7\xbe\xb6\xb2\xbb\xb4\xe6\xd4\xda\xa3\xa1"
#define MSG_SET_BUSINESS_CODE "CAuthAccount::SetBusinessCode, ushBusinessCode = %d"
#define MSG_SET_LOGIN_INFO \
  "CAuthAccount::SetLoginInfo, uin = %d, LoginKeyLen = %d, GameSignature = %d, return : %d"
#define MSG_INITIALIZE_RESULT "CAuthAccount::Initialize(), result = %d"
#define MSG_NO_TIMER "CAuthAccount::Initialize(), no timer component: time limits cannot run"
#define MSG_GET_AUTH_SIGNATURE                                                     \
  "CAuthAccount::GetAuthSignature, dwBusinessID = %d,\t\t\tdwOperationType = %d, " \
  "dwSubOperatureType = %d,\t\t\tdwAppId = %d, dwToUin = %d, dwMoney = %d"
// 开始验证Auth帐号, time 【 %d 】
#define MSG_VERIFY_START             \
  "\xbf\xaa\xca\xbc\xd1\xe9\xd6\xa4" \
  "Auth\xd5\xca\xba\xc5, time \xa1\xbe %d \xa1\xbf"
#define MSG_VERIFY_AUTH_SIGNATURE                                                     \
  "CAuthAccount::VerifyAuthSignature, dwBusinessID = %d,\t\t\tdwOperationType = %d, " \
  "dwSubOperatureType = %d,\t\t\tdwAppId = %d, dwUin = %d, dwToUin = %d, dwMoney = %d"
// 组件初始化工作没有成功，不能执行登录操作！
#define MSG_NOT_READY                                                                        \
  "\xd7\xe9\xbc\xfe\xb3\xf5\xca\xbc\xbb\xaf\xb9\xa4\xd7\xf7\xc3\xbb\xd3\xd0\xb3\xc9\xb9\xa6" \
  "\xa3\xac\xb2\xbb\xc4\xdc\xd6\xb4\xd0\xd0\xb5\xc7\xc2\xbc\xb2\xd9\xd7\xf7\xa3\xa1"
// 开始验证答案, time 【 %d 】
#define MSG_ANSWER_START "\xbf\xaa\xca\xbc\xd1\xe9\xd6\xa4\xb4\xf0\xb0\xb8, time \xa1\xbe %d \xa1\xbf"
#define MSG_VERIFY_INFO_OK "Get Verify Info Success! time : \xa1\xbe %d \xa1\xbf"
// 拉取密保问题失败! time : 【 %d 】
#define MSG_VERIFY_INFO_FAIL \
  "\xc0\xad\xc8\xa1\xc3\xdc\xb1\xa3\xce\xca\xcc\xe2\xca\xa7\xb0\xdc! time : \xa1\xbe %d \xa1\xbf"
#define MSG_VERIFY_RESULT                                                                     \
  "ushBusinessCode = %d,\n ushSourceId = %d,\n ushDestinationId = %d, \n\t\t\tdwUin = %d,\n " \
  "ulResult = %d, \n ushSppKeyLen = %d, \n, Message = %s"
#define MSG_REPLY_OUT_OF_TURN \
  "CAuthAccount, reply %d out of turn (awaited: %d), ignored! time : \xa1\xbe %d \xa1\xbf"
// 密保签名验证通过! time : 【 %d 】
#define MSG_SIGNATURE_OK \
  "\xc3\xdc\xb1\xa3\xc7\xa9\xc3\xfb\xd1\xe9\xd6\xa4\xcd\xa8\xb9\xfd! time : \xa1\xbe %d \xa1\xbf"
// 密保签名验证失败! time : 【 %d 】
#define MSG_SIGNATURE_FAIL \
  "\xc3\xdc\xb1\xa3\xc7\xa9\xc3\xfb\xd1\xe9\xd6\xa4\xca\xa7\xb0\xdc! time : \xa1\xbe %d \xa1\xbf"

// 登陆超时!  (the message of AUTH_ERR_TIMEOUT and AUTH_ERR_CONNECT)
#define MSG_LOGIN_TIMEOUT "\xb5\xc7\xc2\xbd\xb3\xac\xca\xb1!"
