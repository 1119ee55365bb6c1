/*
 * Checks how the host program reads its command line, its two kinds of script and the files its
 * options name, by calling the reading functions directly. Command lines go through the Parse
 * helper, scripts are fed from streams in memory, and only the last test puts real files on disk
 * for ReadHostFiles. Each reader returns an optional error text, empty on success, and fills an
 * output argument. The tests therefore check first whether there is an error, then look for a
 * fragment of its wording or at the filled result. Most refusals sit in tables, so a new one is
 * usually a new row.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "HostOptions.h"
#include "HostProgramRun.h"
#include "IosScript.h"
#include "PointerScript.h"
#include "ScriptLines.h"

namespace fs = std::filesystem;

namespace {

// The options are worth reading only when error is empty; the tests look at one or the other.
struct Parsed {
    std::optional<std::string> error;
    HostOptions options;
};

// Runs the parser on a command line given without its program name: {"--frames", "30"} becomes an
// argc of 3. The list is taken by value because argv needs writable characters. The program name
// must go in before the pointers are collected, since inserting moves the strings they would point
// into.
Parsed Parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "/some/folder/velmora-host");
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    Parsed parsed;
    parsed.error = ParseHostOptions(static_cast<int>(argv.size()), argv.data(), parsed.options);
    return parsed;
}

// The number rows sit just outside the range: 1000001 is one above the top and -1 one below the
// bottom.
TEST(HostOptions, BadArgumentsAndOptionsOfAnotherPlatformAreRefused) {
    struct Case {
        std::vector<std::string> arguments;
        const char* says;
    };
    // An option for another platform is refused wherever it stands: --class-path fails both after
    // --platform ios and before --platform=other, so the check has to wait until the whole line is
    // read.
    const Case cases[] = {
        {{"--platform", "nowhere"}, "unknown platform 'nowhere'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames="}, "--frames needs a value"},
        {{"--pointer-script="}, "--pointer-script needs a value"},
        {{"--frames", "1000001"}, "--frames takes a whole number from 0 to 1000000"},
        {{"--startup-frames=-1"}, "--startup-frames takes a whole number from 0 to 1000000"},
        {{"--lowest-build", "soon"}, "--lowest-build takes a whole number"},
        {{"--paths=sometime"}, "--paths takes now, later or never"},
        {{"--debug=yes"}, "--debug takes no value"},
        {{"--help=me"}, "--help takes no value"},
        {{"--framez=3"}, "unknown argument '--framez=3'"},
        {{"frames"}, "unknown argument 'frames'"},
        // Options meant for another platform would be silently ignored.
        {{"--ios-script", "messages.txt"}, "--ios-script applies to --platform ios only"},
        {{"--platform", "windows-editor", "--ios-script=messages.txt"}, "--ios-script applies to --platform ios only"},
        {{"--platform", "ios", "--class-path", "a.jar"}, "--class-path applies to --platform android only"},
        {{"--class-path=a.jar", "--platform=other"}, "--class-path applies to --platform android only"},
        // The script sends the iOS host's start-up messages, SetPath among them.
        {{"--platform", "ios", "--ios-script", "m.txt", "--paths", "now"}, "--paths does not apply with --ios-script"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.arguments);
        // This has to be an ASSERT, because the next line reads the error text. It also ends the
        // test, so the rows after a failing one are not tried.
        ASSERT_TRUE(parsed.error) << c.arguments[0];
        EXPECT_NE(parsed.error->find(c.says), std::string::npos) << *parsed.error;
    }
}

TEST(HostOptions, AValueFollowsEitherAsTheNextArgumentOrAfterAnEqualsSign) {
    // Both spellings must give the same options. In --pointer-script=a=b.txt only the first equals
    // sign separates, leaving the value "a=b.txt".
    for (const auto& arguments : {
             std::vector<std::string>{"--platform", "ios", "--frames", "30", "--pointer-script", "a=b.txt",
                                      "--ios-script", "m.txt", "--sample", "s"},
             std::vector<std::string>{"--platform=ios", "--frames=30", "--pointer-script=a=b.txt",
                                      "--ios-script=m.txt", "--sample=s"},
         }) {
        const Parsed parsed = Parse(arguments);
        // The text after << is evaluated only when the check fails, so an empty error is never
        // read here.
        ASSERT_FALSE(parsed.error) << *parsed.error;
        EXPECT_EQ(parsed.options.platform, engine::Platform::IPhone);
        EXPECT_EQ(parsed.options.frames, 30);
        EXPECT_EQ(parsed.options.pointerScript, "a=b.txt");
        EXPECT_EQ(parsed.options.iosScript, "m.txt");
        EXPECT_EQ(parsed.options.sampleDir, "s");
        // Neither line names --paths, so the flag must stay false.
        EXPECT_FALSE(parsed.options.pathsGiven);
    }
    // Both ends of the range are accepted, 1000000 and 0. Passing --class-path without --platform
    // also shows that the default platform is the one that takes it.
    const Parsed limits = Parse({"--frames", "1000000", "--startup-frames=0", "--class-path", "x.jar", "--paths=now"});
    ASSERT_FALSE(limits.error) << *limits.error;
    EXPECT_EQ(limits.options.frames, 1000000);
    EXPECT_EQ(limits.options.startupFrameLimit, 0);
    EXPECT_EQ(limits.options.paths, HostOptions::PathDelivery::AtOnce);
    // Asking for help is never refused for what else the line holds.
    EXPECT_FALSE(Parse({"--ios-script", "m.txt", "--help"}).error);
}

TEST(HostOptions, TheUsageNamesTheProgramAndStatesDefaultsLimitsAndWhatVaries) {
    EXPECT_EQ(ProgramName("/work/checkout/build/bin/velmora-host"), "velmora-host");
    EXPECT_EQ(ProgramName("velmora-host"), "velmora-host");
    const std::string usage = HostUsage(ProgramName("/abs/bin/velmora-host"));
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // usage begins.
    EXPECT_EQ(usage.rfind("usage: velmora-host [options]\n", 0), 0u) << usage;
    // The texts are matched exactly, so wrapping the usage at another word can break a fragment
    // even when the wording stays the same.
    for (const char* text : {
             "(--frames=30)",
             "0 to 1000000",
             "../sample from the program's folder, which is build/sample",
             "(default: persistent inside the sample folder)",
             "../module-signing/module-signing.pub from the program's",
             "windows-player and other",
             "always end in a start-up failure",
             "there is no module Main",
             "own SetUserInfo, SetServerAddressInfo, SetClientInfo and",
             "start-up (SetGameInfo, SetPath)",
             "# starts a comment",
             "anywhere on a line, and lines of blanks are skipped",
             "a byte-order mark is ignored",
             "follow the measured clock and vary from run to run; the battle step digest does",
         })
        EXPECT_NE(usage.find(text), std::string::npos) << text << "\n" << usage;
}

// A stream that never ends and never breaks its line, as a device can be.
class EndlessText : public std::streambuf {
public:
    // Bytes handed to the reader so far, counted by whole chunks and not by what was consumed.
    size_t given = 0;

protected:
    // Called whenever the reader has used up the chunk. It offers the same 512 bytes again and
    // never reports an end, so a reader without a bound of its own would not return.
    int_type underflow() override {
        given += sizeof chunk_;
        setg(chunk_, chunk_, chunk_ + sizeof chunk_);
        return traits_type::to_int_type('7');
    }

private:
    char chunk_[512] = {};
};

TEST(HostScripts, ALineIsReadNoFurtherThanItsBound) {
    EndlessText endless;
    std::istream in(&endless);
    PointerScript script;
    const auto error = PointerScript::Parse(in, "endless", script);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("pointer script endless line 1: the line is longer than 4096 bytes"), std::string::npos)
        << *error;
    // The slack allows for whole chunks: finding that a line passes 4096 bytes takes 4097, which
    // costs nine chunks or 4608 bytes, below the 5120 allowed here.
    EXPECT_LE(endless.given, ScriptLines::kMaxLineBytes + 1024);
}

TEST(HostScripts, CommentsBlankLinesAndAByteOrderMarkAreSkippedAsTheUsageSays) {
    // Two characters plus the filling make exactly kMaxLineBytes, so this also checks that a line
    // at the bound is still accepted.
    const std::string longComment = "# " + std::string(ScriptLines::kMaxLineBytes - 2, 'x');
    const std::string script = std::string("\xEF\xBB\xBF") + "# the shop\n" + "   # indented comment\n" + "    \n" +
                               "\t \n" + "30 down 400 60 # click next\n" + "31 up 400 60#no blank before it\r\n" +
                               longComment + "\n" + "\n" + "32 move 1.5 -2";
    std::istringstream in(script);
    PointerScript parsed;
    const auto error = PointerScript::Parse(in, "shop", parsed);
    ASSERT_FALSE(error) << *error;
    // Only the lines for frames 30, 31 and 32 give events. The last one has no line break after it
    // and must still count.
    ASSERT_EQ(parsed.Events().size(), 3u);
    EXPECT_EQ(parsed.Events()[0].frame, 30);
    EXPECT_EQ(parsed.Events()[0].kind, PointerScript::Kind::Down);
    EXPECT_EQ(parsed.Events()[1].kind, PointerScript::Kind::Up);
    // The # touches the number, yet the value must end before it. The carriage return falls inside
    // the comment.
    EXPECT_EQ(parsed.Events()[1].y, 60.0f);
    EXPECT_EQ(parsed.Events()[2].x, 1.5f);
}

TEST(HostScripts, AMalformedLineNamesItsNumberAndTheExpectedForm) {
    // Each row fills either pointer or ios. The loop picks the parser by whether pointer is empty,
    // so a row filling both would test only the pointer script.
    struct Case {
        std::string pointer;  // a pointer script
        std::string ios;      // an iOS message script
        const char* says;
    };
    // The length is given because the literal holds a NUL, at which the string would otherwise end
    // after 8 bytes. That NUL is the ninth byte, hence column 9 in the expected errors.
    const std::string nul("1 down 1\0 2\n", 12);
    // The line is 12 + 4096 bytes long. All of the excess is comment, so the bound must apply
    // before comments are dropped.
    const std::string tooLong = "1 down 1 2 #" + std::string(ScriptLines::kMaxLineBytes, 'x') + "\n";
    const Case cases[] = {
        {"# ok\n\n  # ok\n3 down 1 # no y\n", "", "line 4: too few fields in '3 down 1 # no y'"},
        {"\xEF\xBB\xBFx down 1 2\n", "", "line 1: the frame is no whole number"},
        {"1 down 1 2\n" + nul, "", "line 2: a NUL byte at column 9"},
        {"\n" + tooLong, "", "line 2: the line is longer than 4096 bytes"},
        {"", "0 SetPath {}\nSetPath {}\n", "line 2: the frame is no whole number from 0 to 100000000 in 'SetPath {}'"},
        {"", "# a comment\n\n  7\n", "line 3: no METHOD after the frame in '  7'"},
        {"", "1 Set-Path {}\n", "line 1: 'Set-Path' is no method name"},
        {"", "-2 SetPath {}\n", "line 1: the frame is no whole number"},
        {"", "1 SetPath {}\n" + nul, "line 2: a NUL byte at column 9"},
        {"", tooLong, "line 1: the line is longer than 4096 bytes"},
    };
    for (const auto& c : cases) {
        std::optional<std::string> error;
        std::string expected;
        if (!c.pointer.empty()) {
            std::istringstream in(c.pointer);
            PointerScript script;
            error = PointerScript::Parse(in, "p.txt", script);
            expected = "pointer script p.txt ";
        } else {
            std::istringstream in(c.ios);
            std::vector<IosMessage> messages;
            error = ParseIosScript(in, "m.txt", messages);
            expected = "iOS message script m.txt ";
        }
        ASSERT_TRUE(error) << c.says;
        // The error must begin with the kind of script, its name and the line, so that a reader
        // can go straight to the place.
        EXPECT_EQ(error->rfind(expected + c.says, 0), 0u) << *error;
        const char* form = c.pointer.empty() ? "(each line is FRAME METHOD TEXT)" : "(each line is FRAME down|move|up X Y)";
        EXPECT_NE(error->find(form), std::string::npos) << *error;
    }
}

TEST(HostScripts, AnIosMessageKeepsItsWholeTextAfterTheMethod) {
    // Unlike in a pointer script, a # inside the text is kept. The carriage return of the first
    // message is dropped, while the two blanks ending the second stay.
    std::istringstream in(
        "\xEF\xBB\xBF# start-up\n"
        "  # indented comment\n"
        "   \n"
        "1 SetGameInfo {\"engineVersion\": 1, \"gameType\": \"moba#2\"}\r\n"
        "3\tSetAppCall   {\"type\": 2, \"msg\": \"a # b\"}  \n"
        "0 SetRecordVideoResult\n");
    std::vector<IosMessage> messages;
    const auto error = ParseIosScript(in, "m.txt", messages);
    ASSERT_FALSE(error) << *error;
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].frame, 1);
    EXPECT_EQ(messages[0].method, "SetGameInfo");
    EXPECT_EQ(messages[0].text, "{\"engineVersion\": 1, \"gameType\": \"moba#2\"}");
    EXPECT_EQ(messages[1].frame, 3);
    EXPECT_EQ(messages[1].text, "{\"type\": 2, \"msg\": \"a # b\"}  ");
    // The messages stay in file order and are not sorted: this one is for frame 0 but comes last.
    // A method with nothing after it is accepted with an empty text.
    EXPECT_EQ(messages[2].method, "SetRecordVideoResult");
    EXPECT_EQ(messages[2].text, "");
}

// The files the options name are checked before the run: each refusal names
// the file and why.
TEST(HostOptions, FilesThatCannotServeAreRefusedBeforeTheRun) {
    const TestFolder folder;
    const fs::path sample = folder.Path() / "sample";
    fs::create_directories(sample);
    const fs::path key = folder.Path() / "key.pub";
    // The unnamed stream closes at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(key) << std::string(64, 'a') << "\n";
    const fs::path longKey = folder.Path() / "long.pub";
    // One byte over the bound, the smallest file that must be refused for its size.
    std::ofstream(longKey) << std::string(kMaxKeyFileBytes + 1, 'a');
    const fs::path fifo = folder.Path() / "fifo";
    // Nothing ever writes to this pipe, so an ordinary open for reading would wait forever. The
    // refusal has to come from looking at the kind of file first.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path script = folder.Path() / "script.txt";
    std::ofstream(script) << "1 down 2 3\n";
    const fs::path badIos = folder.Path() / "bad-ios.txt";
    std::ofstream(badIos) << "# messages\nnow SetPath {}\n";
    const std::string missing = (folder.Path() / "nothing").string();

    struct Case {
        std::string sample, key, pointer, ios;
        std::string says;  // empty: accepted
    };
    const std::string s = sample.string(), k = key.string();
    // Each refused row has one bad file among good ones, so the error can only be about that one.
    // /dev/null passes as a pointer script but not as an iOS message script.
    const Case cases[] = {
        {s, k, "", "", ""},
        {s, k, script.string(), "", ""},
        {s, k, "/dev/null", "", ""},
        {missing, k, "", "", "the sample folder " + missing + " does not exist (--sample DIR)"},
        {key.string(), k, "", "", "the sample " + k + " is not a folder"},
        {s, missing, "", "", "the module-signing key cannot be read: " + missing + " does not exist"},
        {s, "/dev/zero", "", "", "the module-signing key /dev/zero is not a regular file; a key is 64 hex digits"},
        {s, s, "", "", "the module-signing key " + s + " is a folder, not a file"},
        {s, longKey.string(), "", "", "is longer than 1024 bytes; a key is 64 hex digits"},
        {s, k, s, "", "the pointer script " + s + " is a folder, not a file"},
        {s, k, "/dev/zero", "", "the pointer script /dev/zero is not a regular file"},
        {s, k, fifo.string(), "", "the pointer script " + fifo.string() + " is not a regular file"},
        {s, k, missing, "", "the pointer script cannot be read: " + missing},
        {s, k, "", s, "the iOS message script " + s + " is a folder, not a file"},
        {s, k, "", "/dev/null", "the iOS message script /dev/null is not a regular file"},
        {s, k, "", badIos.string(), "iOS message script " + badIos.string() + " line 2: the frame is no whole number"},
    };
    for (const auto& c : cases) {
        HostOptions options;
        // The options are filled in directly, without ParseHostOptions. The platform is the one
        // that iOS message scripts apply to.
        options.platform = engine::Platform::IPhone;
        options.sampleDir = c.sample;
        options.publicKeyFile = c.key;
        options.pointerScript = c.pointer;
        options.iosScript = c.ios;
        HostFiles files;
        const auto error = ReadHostFiles(options, files);
        if (c.says.empty()) {
            EXPECT_FALSE(error) << *error;
            // The key comes back as the file's whole text, line break included.
            EXPECT_EQ(files.publicKey, std::string(64, 'a') + "\n");
        } else {
            ASSERT_TRUE(error) << c.says;
            EXPECT_NE(error->find(c.says), std::string::npos) << *error;
        }
    }
    // Checking a path that does not exist must not create it, neither as a sample folder nor as a
    // file.
    EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
