/*
 * Exercises the bridge in both directions against a running Java VM: C++ calls the Java class
 * Probe through JavaClass and JavaObject handles, and Java calls back into C++ proxies that are
 * handed over as arguments. A failure on either side crosses to the other as that side's own
 * error, and ErrorOf turns what reaches C++ into text the tests can match. The listener classes
 * record what Java sent them, under a lock or in atomics where Java's threads call too. The later
 * tests fix how long a proxy lives when it is released while calls on it are still running.
 */
#include "platform/java/JavaBridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using javabridge::JavaClass;
using javabridge::JavaObject;
using javabridge::JavaProxy;
using Text = std::optional<std::string>;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Looked up by name at each use, so no handle is carried from one test or thread to another.
JavaClass ProbeClass() { return JavaClass::ForName("org.velmora.bridgetest.Probe"); }

// Only a bridge error is turned into text; any other exception passes through and fails the test.
// A call that succeeds gives a marker text, so a missing error shows up as a readable mismatch.
std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const JavaBridgeError& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(JavaBridgeTest, StaticCallsMapArgumentAndResultTypes) {
    JavaClass probe = ProbeClass();
    // The C++ type of an argument selects the Java parameter type, so the width is spelled out.
    // The same method called with an int64_t is not found, as a later test shows.
    EXPECT_EQ(probe.CallStatic<int32_t>("twice", int32_t{21}), 42);
    // 4'000'000'000 is above the 32-bit maximum of 2'147'483'647, so a value narrowed anywhere on
    // the way would come back changed.
    EXPECT_EQ(probe.CallStatic<int64_t>("plusOne", int64_t{4'000'000'000}), 4'000'000'001);
    EXPECT_EQ(probe.CallStatic<Text>("describe", "a", int32_t{-1}, int64_t{1} << 40), Text("a/-1/1099511627776"));
    EXPECT_EQ(probe.CallStatic<Text>("describe", std::string("s"), int32_t{0}, int64_t{0}), Text("s/0/0"));
    // The cast gives the null a text type, which a bare nullptr would not have. It must return as
    // no text at all, not as an empty one.
    EXPECT_EQ(probe.CallStatic<Text>("echo", static_cast<const char*>(nullptr)), std::nullopt);
    EXPECT_NO_THROW(probe.CallStatic("yes")) << "a result the caller does not want is dropped";
}

TEST(JavaBridgeTest, TextsCrossAsUtf8BothWays) {
    JavaClass probe = ProbeClass();
    // `units` counts UTF-16 code units as Java sees them, not bytes: the text with é is 6 bytes
    // here but 5 units there, and the 4-byte character plus "!" makes 2 + 1 = 3. A null String is
    // reported as -1, which keeps it apart from the empty text's 0.
    struct Case {
        Text sent;
        Text back;
        int32_t units;
    } cases[] = {
        {Text(""), Text(""), 0},
        {Text("plain"), Text("plain"), 5},
        {Text("h\xC3\xA9llo"), Text("h\xC3\xA9llo"), 5},                        // é
        {Text("\xF0\x9F\x98\x80!"), Text("\xF0\x9F\x98\x80!"), 3},              // outside the BMP: two units
        {Text(std::string("a\0b", 3)), Text(std::string("a\0b", 3)), 3},        // an inner NUL survives
        {Text("bad\xFF"), Text("bad\xEF\xBF\xBD"), 4},                          // invalid UTF-8: U+FFFD
        {std::nullopt, std::nullopt, -1},                                       // a null String
    };
    for (const auto& c : cases) {
        // The echo alone could hide two conversions that are wrong in opposite ways; the unit
        // count looks at the string while Java holds it.
        EXPECT_EQ(probe.CallStatic<Text>("echo", c.sent), c.back) << c.sent.value_or("<none>");
        EXPECT_EQ(probe.CallStatic<int32_t>("codeUnits", c.sent), c.units) << c.sent.value_or("<none>");
    }
}

TEST(JavaBridgeTest, InstanceCallsAndNullObjects) {
    JavaObject made = ProbeClass().CallStatic<JavaObject>("create", "four");
    ASSERT_TRUE(made);
    EXPECT_EQ(made.Call<Text>("name"), Text("four"));
    EXPECT_EQ(made.Call<int32_t>("add", int32_t{3}), 7);

    JavaObject none = ProbeClass().CallStatic<JavaObject>("nothing");
    EXPECT_FALSE(none) << "a null Java object is an empty handle";
    // Calling through the empty handle has to end in a bridge error the caller can catch.
    EXPECT_THAT(ErrorOf([&] { none.Call("name"); }), HasSubstr("null Java object"));
}

TEST(JavaBridgeTest, StaticFieldRead) {
    JavaClass probe = ProbeClass();
    JavaObject shared = probe.GetStaticField("shared");
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared.Call<Text>("toString"), Text("field value"));
    // A field that exists but holds null gives an empty handle without an error, while a field
    // that does not exist throws, so the two can be told apart.
    EXPECT_FALSE(probe.GetStaticField("nothingHere"));
    EXPECT_EQ(probe.GetStaticField("number").Call<int32_t>("intValue"), 7) << "a primitive comes boxed";
    EXPECT_THAT(ErrorOf([&] { probe.GetStaticField("instanceOnly"); }), HasSubstr("not static"));
    EXPECT_THAT(ErrorOf([&] { probe.GetStaticField("absent"); }), StartsWith("java.lang.NoSuchFieldException"));
}

TEST(JavaBridgeTest, JavaFailuresBecomeBridgeErrorsAndAreCleared) {
    JavaClass probe = ProbeClass();
    // Needed by the case that calls a static method on an object; the lambdas below hold it and
    // `probe` by reference.
    JavaObject made = probe.CallStatic<JavaObject>("create", "x");
    struct Case {
        const char* what;
        std::function<void()> call;
        // Matched as a part of the message, because some of the errors carry more text after the
        // exception's name.
        std::string error;
    } cases[] = {
        {"missing class", [] { JavaClass::ForName("org.velmora.bridgetest.Absent"); },
         "java.lang.ClassNotFoundException: org.velmora.bridgetest.Absent"},
        {"missing method", [&] { probe.CallStatic("absent"); }, "java.lang.NoSuchMethodException"},
        {"other parameter types", [&] { probe.CallStatic<int32_t>("twice", int64_t{2}); },
         "java.lang.NoSuchMethodException"},
        {"other result type", [&] { probe.CallStatic<int32_t>("echo", "x"); }, "returns java.lang.String"},
        {"primitive asked as object", [&] { probe.CallStatic<JavaObject>("yes"); }, "returns boolean"},
        {"instance method called static", [&] { probe.CallStatic<Text>("name"); }, "a static call"},
        {"static method called on an object", [&] { made.Call<int32_t>("twice", int32_t{1}); }, "an instance call"},
        {"thrown by Java", [&] { probe.CallStatic("fail", "bad input"); },
         "java.lang.IllegalArgumentException: bad input"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(ErrorOf(c.call), HasSubstr(c.error)) << c.what;
        // Nothing is left pending: the next call works.
        EXPECT_EQ(probe.CallStatic<int32_t>("twice", int32_t{2}), 4) << c.what;
    }
}

// A C++ implementation of the tests' Java interface.
class TestListener : public JavaProxy {
public:
    // Each name is the Java method that will reach the member beside it. The interface method
    // onMissing is left out on purpose: a test expects calling it to fail for want of a C++
    // method.
    TestListener() : JavaProxy("org.velmora.bridgetest.Listener") {
        Expose("onText", &TestListener::onText);
        Expose("onNumbers", &TestListener::onNumbers);
        Expose("onFail", &TestListener::onFail);
    }

    void onText(Text text) {
        // Both refusals come before anything is recorded, so a refused call leaves `texts` as it
        // was and the tests can expect only the later, accepted text.
        if (text == Text("throw")) throw InvalidOperationError("C++ refused: throw");
        // More text than the test VM's whole heap can hold.
        if (text == Text("huge")) throw InvalidOperationError(std::string(std::size_t{136} << 20, 'e'));
        // Java may call from several threads at once, and the containers are shared between them.
        std::lock_guard lock(mutex);
        texts.push_back(text);
        threads.push_back(std::this_thread::get_id());
    }
    void onNumbers(int32_t small, int64_t large) {
        std::lock_guard lock(mutex);
        // Grouped by the first number, so the calls of each Java thread can be checked in their
        // own order however the threads interleave.
        numbers[small].push_back(large);
        threads.push_back(std::this_thread::get_id());
    }
    void onFail() { throw InvalidOperationError("C++ refused"); }

    std::mutex mutex;
    std::vector<Text> texts;
    std::map<int32_t, std::vector<int64_t>> numbers;
    std::vector<std::thread::id> threads;
};

TEST(JavaBridgeTest, ProxyCallsReachTheCppMethodOfTheSameName) {
    TestListener listener;
    JavaClass probe = ProbeClass();
    probe.CallStatic("callText", listener, "hello");
    // An empty Text travels as a null String and must arrive as nullopt, not as "".
    probe.CallStatic("callText", listener, Text());
    probe.CallStatic("callNumbers", listener, int32_t{-5}, int64_t{1} << 50);
    EXPECT_THAT(listener.texts, ElementsAre(Text("hello"), std::nullopt));
    EXPECT_THAT(listener.numbers[-5], ElementsAre(int64_t{1} << 50));
    EXPECT_EQ(listener.threads.front(), std::this_thread::get_id()) << "runs on the thread that called";
    EXPECT_THAT(probe.CallStatic<Text>("describeObject", listener).value_or(""),
                HasSubstr("org.velmora.bridgetest.Listener implemented in C++"));
}

TEST(JavaBridgeTest, ProxyFailuresAreRaisedInJava) {
    TestListener listener;
    JavaClass probe = ProbeClass();
    EXPECT_EQ(probe.CallStatic<Text>("callAndCatch", listener, "onFail"),
              Text("java.lang.RuntimeException: C++ refused"));
    EXPECT_EQ(probe.CallStatic<Text>("callAndCatch", listener, "onMissing"),
              Text("java.lang.UnsupportedOperationException: org.velmora.bridgetest.Listener.onMissing has no C++ "
                   "method"));
    // Uncaught in Java, it comes back to the C++ caller as a bridge error.
    EXPECT_EQ(ErrorOf([&] { probe.CallStatic("callText", listener, "throw"); }),
              "java.lang.RuntimeException: C++ refused: throw");
    // The same proxy still takes calls after its failures, and the refused text is absent from the
    // record.
    probe.CallStatic("callText", listener, "fine");
    EXPECT_THAT(listener.texts, ElementsAre(Text("fine")));
}

TEST(JavaBridgeTest, ProxyCallsFromJavaThreadsRunOnThoseThreads) {
    TestListener listener;
    // Four callers with 250 calls each. The checks below read the listener without its lock, so
    // they rely on every callback having ended when this call returns.
    ProbeClass().CallStatic("callFromThreads", listener, int32_t{4}, int32_t{250});
    ASSERT_EQ(listener.numbers.size(), 4u);
    std::vector<int64_t> expected(250);
    for (int i = 0; i < 250; ++i) expected[i] = i;
    // Comparing with 0 to 249 in sequence catches a lost, doubled or reordered call alike.
    for (const auto& [thread, values] : listener.numbers) EXPECT_EQ(values, expected) << "thread " << thread;
    for (auto id : listener.threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(JavaBridgeTest, AProxyGoneFromCppFailsInJava) {
    JavaClass probe = ProbeClass();
    {
        // The inner scope ends the C++ object while Java keeps its reference from "keep".
        TestListener listener;
        probe.CallStatic("keep", listener);
        // An empty text means the kept call went through; once the listener is gone the same call
        // returns the exception's text instead.
        EXPECT_EQ(probe.CallStatic<Text>("callKept"), Text(""));
        EXPECT_THAT(listener.texts, ElementsAre(Text("late")));
    }
    // Java still holds the object; its C++ side is gone.
    EXPECT_EQ(probe.CallStatic<Text>("callKept"),
              Text("java.lang.IllegalStateException: the C++ side of this proxy is gone"));
}

TEST(JavaBridgeTest, AnErrorTextJavaCannotHoldLeavesJavasOwnErrorStanding) {
    TestListener listener;
    JavaClass probe = ProbeClass();
    // The message is 136 << 20 = 142,606,336 characters, more than the 128 MB heap the VM is
    // started with. Building the Java exception therefore fails, and Java's own memory error is
    // what must come back.
    EXPECT_THAT(ErrorOf([&] { probe.CallStatic("callText", listener, "huge"); }),
                HasSubstr("java.lang.OutOfMemoryError"));
    EXPECT_EQ(probe.CallStatic<int32_t>("twice", int32_t{2}), 4);
    probe.CallStatic("callText", listener, "after");
    EXPECT_THAT(listener.texts, ElementsAre(Text("after")));
}

// Outlives the proxy it watches, so a call that runs on after the proxy's
// destruction began is counted rather than missed.
struct Watch {
    // Atomic because the Java threads update the counts while the test's thread reads them.
    std::atomic<bool> destroyed{false};
    std::atomic<int> calls{0};
    // Counts calls that found the proxy destroyed or changed under them; it must stay 0.
    std::atomic<int> late{0};
};

class StatefulListener : public JavaProxy {
public:
    explicit StatefulListener(Watch& watch) : JavaProxy("org.velmora.bridgetest.Listener"), watch_(watch) {
        Expose("onNumbers", &StatefulListener::onNumbers);
    }
    ~StatefulListener() override {
        // The flag is raised before the member is changed, so a call still running here sees at
        // least one of the two signs.
        watch_.destroyed = true;
        name_.assign("destroyed");
    }
    void onNumbers(int32_t, int64_t) {
        // The name is copied, then compared after a short sleep that widens the time in which a
        // release on another thread could overlap the call. `late` goes up before `calls`, so a
        // finished call has already given its verdict.
        std::string before = name_;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        if (watch_.destroyed || before != name_) ++watch_.late;
        ++watch_.calls;
    }

private:
    Watch& watch_;
    // Long enough that common standard libraries keep it on the heap, so its storage really goes
    // away with the object.
    std::string name_ = std::string(48, 'n');
};

TEST(JavaBridgeTest, AReleasedProxyOutlivesTheCallsOtherThreadsAreMaking) {
    JavaClass probe = ProbeClass();
    // The overlap depends on timing, so it is tried over several rounds, each with its own watch.
    for (int round = 0; round < 20; ++round) {
        Watch watch;
        auto listener = javabridge::MakeProxy<StatefulListener>(watch);
        // The release waits until 8 calls have finished, which shows that the callers are well
        // under way when it comes.
        probe.CallStatic("startCallers", *listener, int32_t{4});
        while (watch.calls < 8) std::this_thread::yield();
        // Must not destroy the object while another thread is inside one of its methods, yet the
        // object has to be gone when this returns, as the next check demands.
        listener.reset();
        EXPECT_TRUE(watch.destroyed);
        // The callers go on until joined, so `late` is final only after this, and `watch` must not
        // leave scope before it.
        probe.CallStatic("joinCallers");
        EXPECT_EQ(watch.late, 0) << "round " << round;
    }
}

class NestedListener : public JavaProxy {
public:
    // Keeps a reference to the test's own pointer, so a method can release the very object it runs
    // on. The pointer is still empty during construction and is filled afterwards.
    NestedListener(javabridge::ProxyPtr<NestedListener>& owner, std::vector<std::string>& events)
        : JavaProxy("org.velmora.bridgetest.Listener"), owner_(owner), events_(events) {
        Expose("onText", &NestedListener::onText);
    }
    ~NestedListener() override { events_.push_back("destroyed"); }
    void onText(Text text) {
        if (text == Text("outer")) {
            // Java calls straight back with "inner", so two calls on this object are on the stack
            // when the inner one releases it.
            ProbeClass().CallStatic("callText", *this, "inner");
            // Reads a member after the release; this works only if the object outlives the outer
            // call.
            events_.push_back("outer goes on as " + name_);
        } else {
            // Drops the last owner from inside a call. The object has to stay alive past this
            // line, since the next one still uses a member.
            owner_.reset();
            events_.push_back("inner released it");
        }
    }

private:
    javabridge::ProxyPtr<NestedListener>& owner_;
    std::vector<std::string>& events_;
    std::string name_ = "the same listener";
};

TEST(JavaBridgeTest, AProxyReleasedByANestedCallGoesWhenTheOutermostCallReturns) {
    std::vector<std::string> events;
    javabridge::ProxyPtr<NestedListener> owner;
    owner = javabridge::MakeProxy<NestedListener>(owner, events);
    // Taken beforehand, because `owner` is empty by the time the call returns.
    NestedListener& listener = *owner;
    ProbeClass().CallStatic("callText", listener, "outer");
    EXPECT_FALSE(owner);
    EXPECT_THAT(events, ElementsAre("inner released it", "outer goes on as the same listener", "destroyed"));
}

TEST(JavaBridgeTest, CallsFromANewCppThreadAttachIt) {
    int32_t result = 0;
    // The thread is new to the VM, and even the class lookup happens on it. Joining it first makes
    // `result` ready to read.
    std::thread worker([&] { result = ProbeClass().CallStatic<int32_t>("twice", int32_t{8}); });
    worker.join();
    EXPECT_EQ(result, 16);
}

}  // namespace

namespace {

TEST(JavaBridgeVmTest, TheProcessHasOneVm) {
    EXPECT_TRUE(javabridge::Vm::Ready());
    EXPECT_TRUE(javabridge::Vm::Attach()) << "joining the running VM";
    // A second VM is refused whatever the options, even empty ones.
    EXPECT_THROW(javabridge::Vm::Create({}), JavaBridgeError);
}

}  // namespace
