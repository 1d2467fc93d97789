#pragma once
// Fixtures of the window tests that start the application themselves, once
// they have set up what it finds at start-up (a stored profile, the server's
// defaults, a mixer device), and often more than once in a test.

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "platform/mixer/MixerDevice.h"
#include "tests/doubles/ScriptedMixer.h"
#include "tests/gui/GuiHarness.h"
#include "tests/support/SoundServer.h"

class CPelorandView;

namespace gui {

// No stored profile at the start; the application is stopped at the end.
class WindowSessionTest : public testing::Test {
protected:
    void SetUp() override { RemoveProfile(); }
    void TearDown() override
    {
        if (session.IsRunning()) session.Stop();
    }

    // Starts the application, nothing asked yet; `view` is its view.
    void Start()
    {
        ASSERT_TRUE(session.Start());
        session.prompts.Clear();
        view = session.View();
        ASSERT_NE(view, nullptr);
    }

    AppSession& session = AppSession::Get();
    CPelorandView* view = nullptr;
};

// On the session's sound server, whose defaults and volumes the test may
// change: they are put back afterwards.
class ServerWindowTest : public WindowSessionTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs the private sound server (tests/env/with-env.sh)";
        WindowSessionTest::SetUp();
        m_serverState.emplace();
    }
    void TearDown() override
    {
        WindowSessionTest::TearDown();
        m_serverState.reset();
    }

private:
    std::optional<test_support::ServerState> m_serverState;
};

// On a scripted mixer device instead of the server's mixer.
class ScriptedWindowTest : public WindowSessionTest {
protected:
    void SetUp() override
    {
        WindowSessionTest::SetUp();
        m_factory.emplace(script.Factory());
    }
    void TearDown() override
    {
        WindowSessionTest::TearDown();
        m_factory.reset();
    }

    ScriptedMixer script;

private:
    std::optional<ScopedMixerDeviceFactory> m_factory;
};

}  // namespace gui
