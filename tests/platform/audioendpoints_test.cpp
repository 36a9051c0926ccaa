// Listing the sound server's sinks and sources against the private null-sink server of the tests.

#include "platform/audio/audioendpoints.h"

#include "tests/support/testenvironment.h"

#include <gtest/gtest.h>

TEST(AudioEndpoints, ListsSinksAndSkipsMonitorSources)
{
    if (qEnvironmentVariableIsEmpty("KV_TEST_PULSE"))
        KV_SKIP_WITHOUT_DEPENDENCY("no test sound server (scripts/test.sh starts one)");
    QHash<QString, QString> endpoints;
    // Seeded to show that the call replaces the contents of the map instead of adding to them.
    endpoints.insert("stale", "left from before");
    ASSERT_EQ(enumerateAudioRenderEndpoints(endpoints), S_OK);
    EXPECT_FALSE(endpoints.contains("stale"));
    // The map goes from the sink's name to its readable description.
    EXPECT_EQ(endpoints.value("kv_null_sink"), "KvNullSink");

    QHash<QString, QString> sources;
    ASSERT_EQ(enumerateAudioEndpoints(sources, AudioCapture), S_OK);
    // The only source of the null sink is its monitor.
    EXPECT_FALSE(sources.contains("kv_null_sink.monitor"));
    // The machine may offer other sources, so the rule is checked on every entry and not just on
    // the null sink's monitor.
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        EXPECT_FALSE(it.key().endsWith(".monitor")) << it.key().toStdString();
}

TEST(AudioEndpoints, NoServerGivesAnEmptyListAndSuccess)
{
    // The variable is shared by the whole process, so it is put back at the end for later tests.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/kv-no-such-server");
    QHash<QString, QString> endpoints;
    endpoints.insert("stale", "left from before");
    EXPECT_EQ(enumerateAudioEndpoints(endpoints, AudioRender), S_OK);
    EXPECT_TRUE(endpoints.isEmpty());
    // A bad flow value is still reported as an error, although an unreachable server counts as
    // success.
    EXPECT_EQ(enumerateAudioEndpoints(endpoints, 7), E_INVALIDARG);
    // A null array means the variable was not set at all, as opposed to set but empty, so it is
    // removed again.
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}
