// A devserver with a logged-in session of the demo account: g_strToken holds the session's
// token. Post() sends a body through ApiPost and gives the reply as the parsers read it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/user_state.h"
#include "platform/text.h"
#include "service/http_transport.h"
#include "service/reply_parsers.h"
#include "tests/service/service_fixture.h"

namespace servicetest {

class ApiTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        m_token = g_strToken;
        m_expire = g_strExpireTime;
        g_strToken = OpenSession("demo", kMachineId);
    }

    void TearDown() override {
        g_strToken = m_token;
        g_strExpireTime = m_expire;
        ServiceTest::TearDown();
    }

    // A new session's token for an account, as the log-in would give it.
    SOUI::SStringW OpenSession(const std::string& user, const std::wstring& machineId) {
        return plat::Utf8ToWide(dev->State().OpenSession(user, plat::WideToUtf8(machineId)));
    }

    // The reply bytes of a post; "" (and a test failure) when the request failed.
    std::string Post(const SOUI::SStringW& url, const std::string& body) {
        std::wstring reply;
        SOUI::SStringW error;
        if (!ApiPost(url, reply, error, body)) {
            ADD_FAILURE() << "request failed: " << plat::WideToUtf8(error.str());
            return std::string();
        }
        return ReplyBytes(reply);
    }

private:
    SOUI::SStringW m_token;
    SOUI::SStringW m_expire;
};

}  // namespace servicetest
