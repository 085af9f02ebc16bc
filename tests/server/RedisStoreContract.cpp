// The store's contract (StoreTest.cpp) kept by the Redis store, on the Redis of the test run.
#include <gtest/gtest.h>

#include "RedisProcess.h"
#include "StoreContract.h"

using namespace authsrv;
using namespace srvtest;

INSTANTIATE_TEST_SUITE_P(Stores, StoreContract,
                         ::testing::Values(StoreKind{
                             "redis",
                             [](const AccountLimits& l, Clock& c, asio::io_context& io,
                                Delayer& delayer) -> std::unique_ptr<Store> {
                               return ConnectedRedisStore(SharedRedis(), l, c, io, delayer);
                             },
                             [] { return SharedRedis().UsedMemory(); }}),
                         StoreKindName);
