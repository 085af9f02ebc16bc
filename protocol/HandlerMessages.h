// The protocol handler's log lines. The Chinese texts are code page 936 bytes; the comment
// above each gives the text.
#pragma once

// TProtocalHandler::SendPackage Fail ! time : 【 %d 】
#define MSG_SEND_PACKAGE_FAIL "TProtocalHandler::SendPackage Fail ! time : \xa1\xbe %d \xa1\xbf"
// 发送包! time : 【 %d 】
#define MSG_PACKET_SENT "\xb7\xa2\xcb\xcd\xb0\xfc! time : \xa1\xbe %d \xa1\xbf"
// TProtocalHandler::Connect Success ! time : 【 %d 】
#define MSG_CONNECT_SUCCESS "TProtocalHandler::Connect Success ! time : \xa1\xbe %d \xa1\xbf"
// 收到包! time : 【 %d 】
#define MSG_PACKET_RECEIVED "\xca\xd5\xb5\xbd\xb0\xfc! time : \xa1\xbe %d \xa1\xbf"
// Parse packet fail! time : 【 %d 】
#define MSG_PARSE_FAIL "Parse packet fail! time : \xa1\xbe %d \xa1\xbf"
// 登录总体超时, SendPacketStartTime : 【 %d 】,\t\t\t\tCurrenTime : 【 %d 】
#define MSG_OVERALL_TIMEOUT                                                                       \
  "\xb5\xc7\xc2\xbc\xd7\xdc\xcc\xe5\xb3\xac\xca\xb1, SendPacketStartTime : \xa1\xbe %d \xa1\xbf," \
  "\t\t\t\tCurrenTime : \xa1\xbe %d \xa1\xbf"
// 单次登录尝试超时, LastConnectSuccessTime : 【 %d 】,\t\t\t\t\t\tCurrenTime : 【 %d 】
#define MSG_ATTEMPT_TIMEOUT                                                                     \
  "\xb5\xa5\xb4\xce\xb5\xc7\xc2\xbc\xb3\xa2\xca\xd4\xb3\xac\xca\xb1, LastConnectSuccessTime : " \
  "\xa1\xbe %d \xa1\xbf,\t\t\t\t\t\tCurrenTime : \xa1\xbe %d \xa1\xbf"
