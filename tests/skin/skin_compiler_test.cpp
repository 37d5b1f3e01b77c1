/*
 * Tests the skin compiler in two ways: as a separate process, judged by its exit code, output,
 * errors and files, and through compile_skin_source, parse_skin_source and print_skin_source
 * called directly. The process tests share a fixture with a temporary folder, in which
 * run_compiler starts the tool and gathers a ToolRun. Round trips compare bytes, from source to
 * skin and from a dump or printed text back to a skin. The refusal tests look for the line and the
 * message of a fault and check that no result comes with it.
 */
#include "skin_source.h"

#include "skin/format/skin_image.h"
#include "skin_files.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. It goes to posix_spawn, so the tool runs with the
// environment of the test.
extern char** environ;

namespace pelicardia {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using Bytes = std::vector<std::uint8_t>;

// The first test compiles this source and expects the very bytes of the file at test_skin_path, so
// the two must be kept in step.
std::filesystem::path source_of_test_skin() {
    return std::filesystem::path(PELICARDIA_SOURCE_DIR) / "tests/skin/data/test.skinsrc";
}

// An exit_code of -1 means that the tool did not start or did not end by an exit of its own. A
// real exit code read here lies between 0 and 255, so the two cannot be confused.
struct ToolRun {
    int exit_code = -1;
    std::string out;
    std::string errors;
};

// Runs the compiler to its end with its output and errors in files of folder.
ToolRun run_compiler(const testing::TemporaryFolder& folder,
                     const std::vector<std::string>& arguments) {
    // Both names are fixed, so a later run in the same folder overwrites these files. The ToolRun
    // of an earlier run keeps its own copy of the texts.
    const std::filesystem::path out = folder / "tool.out";
    const std::filesystem::path errors = folder / "tool.err";
    std::vector<std::string> texts{PELICARDIA_SKIN_COMPILER};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers are taken only once texts has its final size: growing it moves the strings, and
    // short ones hold their characters inside themselves. The loop goes by reference because
    // data() of a copy would dangle.
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens these files as its descriptors 1 and 2. With files the parent can wait first
    // and read afterwards, while a full pipe would stall the child as the parent sits in waitpid.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t child = -1;
    ToolRun run;
    // posix_spawn does not search PATH, so argv[0] has to be a path. It returns an error number,
    // not -1, on failure; exit_code then keeps its -1.
    if (::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // WEXITSTATUS means something only after a normal exit; a tool killed by a signal gives -1
        // instead.
        run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = testing::read_bytes(out);
    run.errors = testing::read_bytes(errors);
    return run;
}

// GoogleTest makes a new fixture object for each test, so every test gets an m_folder of its own.
class SkinCompiler : public ::testing::Test {
protected:
    testing::TemporaryFolder m_folder;
};

TEST_F(SkinCompiler, DumpGivesSourceThatCompilesBackToTheSameBytes) {
    const std::string built = testing::read_bytes(testing::test_skin_path());
    // Without this check two empty reads would compare equal below and hide a missing skin.
    ASSERT_FALSE(built.empty());
    const std::string again = (m_folder / "again.skin").string();
    ASSERT_EQ(run_compiler(m_folder, {"compile", source_of_test_skin().string(), again}).exit_code,
              0);
    EXPECT_EQ(testing::read_bytes(again), built);

    // A dump goes to standard output, so its source arrives in dump.out and has to be written to a
    // file before it can be compiled. The dumped text may differ from the original source; only
    // the bytes it compiles to must agree.
    const ToolRun dump = run_compiler(m_folder, {"dump", testing::test_skin_path().string()});
    ASSERT_EQ(dump.exit_code, 0) << dump.errors;
    testing::write_bytes(m_folder / "dumped.skinsrc", dump.out);
    const std::string from_dump = (m_folder / "from_dump.skin").string();
    const ToolRun compile =
        run_compiler(m_folder, {"compile", (m_folder / "dumped.skinsrc").string(), from_dump});
    ASSERT_EQ(compile.exit_code, 0) << compile.errors;
    EXPECT_EQ(testing::read_bytes(from_dump), built);
}

TEST_F(SkinCompiler, ReportsTheFileAndLineOfAFaultAndWritesNothing) {
    testing::write_bytes(m_folder / "bad.skinsrc", "form Main\n    point Size 176\n");
    const std::string output = (m_folder / "bad.skin").string();
    const ToolRun run =
        run_compiler(m_folder, {"compile", (m_folder / "bad.skinsrc").string(), output});
    EXPECT_EQ(run.exit_code, 1);
    // The whole error text is compared: the path as given on the command line, the line number,
    // the message and one line break.
    EXPECT_EQ(run.errors, (m_folder / "bad.skinsrc").string() + ":2: expected: point NAME X Y\n");
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(SkinCompiler, ReadsSeveralSourcesAsOneAndNamesTheFileOfAFault) {
    // The first part lacks its last line break: the second must still start on a line of its own.
    const std::string first = "text_a \"parts\"\ntypeface small \"9 0 0 0 DejaVu Sans\"";
    // The typeface small is declared in the first part, so this part compiles only if declarations
    // carry over from one source to the next.
    const std::string second = "form Main\n    point Size 176 220\n    font Normal small\n";
    testing::write_bytes(m_folder / "first.skinsrc", first);
    testing::write_bytes(m_folder / "second.skinsrc", second);
    testing::write_bytes(m_folder / "whole.skinsrc", first + "\n" + second);
    const std::string parts = (m_folder / "parts.skin").string();
    const std::string whole = (m_folder / "whole.skin").string();
    ASSERT_EQ(run_compiler(m_folder, {"compile", (m_folder / "first.skinsrc").string(),
                                      (m_folder / "second.skinsrc").string(), parts})
                  .exit_code,
              0);
    ASSERT_EQ(
        run_compiler(m_folder, {"compile", (m_folder / "whole.skinsrc").string(), whole}).exit_code,
        0);
    EXPECT_EQ(testing::read_bytes(parts), testing::read_bytes(whole));

    testing::write_bytes(m_folder / "bad.skinsrc", "form Other\n    int DPI\n");
    const ToolRun run = run_compiler(m_folder, {"compile", (m_folder / "first.skinsrc").string(),
                                                (m_folder / "second.skinsrc").string(),
                                                (m_folder / "bad.skinsrc").string(),
                                                (m_folder / "bad.skin").string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.errors, StartsWith((m_folder / "bad.skinsrc").string() + ":2: "));
}

TEST_F(SkinCompiler, RefusesToDumpAFileThatIsNoSoundSkin) {
    // An empty description still gives a valid header, so the changed first byte is the one thing
    // wrong with this file.
    Bytes bytes = testing::skin_bytes({});
    bytes[0] = 'x';
    const std::u16string path = testing::write_skin_file(m_folder, "broken", bytes);
    const ToolRun run = run_compiler(m_folder, {"dump", testing::narrow(path)});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.errors, HasSubstr("is not a sound skin file"));
    EXPECT_EQ(run.out, "");
}

// A wrong command line exits with 2, whereas faulty input exits with 1, so a script can tell them
// apart. Here compile gets a single path where it needs a source and an output.
TEST_F(SkinCompiler, AWrongCommandLineShowsTheUsage) {
    const ToolRun run = run_compiler(m_folder, {"compile", "only-one"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_THAT(run.errors, StartsWith("usage: skin_compiler compile"));
}

// The line counts from 1 within text. The message need only occur somewhere in the reported one,
// so a row may give just its telling part.
struct BadSource {
    const char* name;
    std::string text;
    int line;
    std::string message;
};

TEST(SkinSource, RefusesBadSourcesNamingTheirLine) {
    const std::string lists = "bitmap frame\ntypeface body \"10 0 0 0 DejaVu Sans\"\n";
    const std::vector<BadSource> rows = {
        {"an unknown statement", "form Main\n  size 1 2\n", 2, "unknown statement \"size\""},
        {"a quoted keyword", "\"form\" Main\n", 1, "unknown statement \"form\""},
        {"too few words", "\n\nform\n", 3, "expected: form NAME"},
        {"too many words", "form Main\nint A 1 2\n", 2, "expected: int NAME VALUE"},
        {"a number that is none", "form Main\nint A 1x\n", 2,
         "\"1x\" is not a whole number from -2147483648 to 2147483647"},
        {"a number beyond 32 bits", "form Main\nint A 2147483648\n", 2, "is not a whole number"},
        {"a colour beyond a byte", "form Main\ncolor C 0 0 256 0\n", 2,
         "\"256\" is not a whole number from 0 to 255"},
        {"an unterminated quote", "form Main\nstring S \"abc\n", 2,
         "a quoted text does not end on its line"},
        {"an unknown escape", "form Main\nstring S \"a\\qb\"\n", 2, "unknown escape \\q"},
        {"a short \\u escape", "form Main\nstring S \"\\u12\"\n", 2,
         "\\u takes four hexadecimal digits"},
        {"words without space between", "form Main\nstring S \"a\"b\n", 2,
         "words are separated by white space"},
        {"invalid UTF-8", "form Main\nstring S \"\xC3\"\n", 2, "the line is not valid UTF-8"},
        {"a control outside a form", "kind Row\ncontrol Title\n", 2, "a control belongs to a form"},
        {"a property before any node", "# nothing yet\nint Height 1\n", 2,
         "a property belongs to a form, a control or a kind"},
        {"an automatic control in a kind", "kind Row\nauto Help Auto.Button\n", 2,
         "an automatic control belongs to a form"},
        {"an unknown bitmap", "form Main\npicture P frame 0 0 0 0 1 1 1 1\n", 2,
         "unknown bitmap \"frame\""},
        {"an unknown typeface", lists + "form Main\nfont F title\n", 4,
         "unknown typeface \"title\""},
        {"a bitmap declared twice", "bitmap a\n\nbitmap a\n", 3,
         "the bitmap \"a\" is already declared at line 1"},
        {"a font description that does not read", "typeface body \"10 bold\"\n", 1,
         "a font description reads: size bold italic underline face"},
        {"a picture with eleven words", lists + "form Main\npicture P frame 0 0 0 0 1 1 1 1 1\n", 4,
         "expected: picture NAME BITMAP"},
        {"a picture flag without its word",
         lists + "form Main\npicture P frame 0 0 0 0 1 1 1 1 mark 1\n", 4,
         "expected: flag N after the points"},
        {"text_a given twice", "text_a a\ntext_a b\n", 2, "text_a is already given at line 1"},
        {"a header text too long", "text_b \"" + std::string(32, 'x') + "\"\n", 1,
         "a header text holds at most 31 UTF-16 units"},
        {"two controls of one name", "form Main\ncontrol A\ncontrol B\ncontrol A\n", 4,
         "the control \"A\" is already defined at line 2"},
        {"two properties of one name", "kind Row\nint H 1\npoint H 1 1\n\nint H 2\n", 5,
         "the property \"H\" is already defined at line 2"},
        {"two forms of one name", "form Main\nform Main_QVGA\nform Main\n", 3,
         "the form \"Main\" is already defined at line 1"},
        {"a point beyond 16 bits", "kind Row\npoint P 0 -32769\n", 2,
         "a point's coordinates lie between -32768 and 32767"},
        {"a picture point beyond 16 bits",
         lists + "kind Row\npicture P frame 0 0 0 0 1 1 65536 1\n", 4,
         "a picture's points lie between 0 and 65535"},
        {"a picture flag beyond a byte",
         lists + "kind Row\npicture P frame 0 0 0 0 1 1 1 1 flag 256\n", 4,
         "a picture's flag lies between 0 and 255"},
        {"an empty name", "kind \"\"\n", 1, "the kind needs a name"},
    };
    for (const BadSource& row : rows) {
        SCOPED_TRACE(row.name);
        const CompiledSkin compiled = compile_skin_source(row.text);
        // The lines below dereference the error, so a source that compiles by mistake must end the
        // test here; the trace names its row.
        ASSERT_TRUE(compiled.error);
        EXPECT_EQ(compiled.error->line, row.line);
        EXPECT_THAT(compiled.error->message, HasSubstr(row.message));
        EXPECT_TRUE(compiled.bytes.empty());
    }
}

TEST(SkinSource, ReadsCommentsQuotesEscapesAndIndentationFreely) {
    // Mixes a byte order mark, both kinds of line end, tabs, spaces and no indentation, none of
    // which may change the meaning. The # inside the quotes belongs to the text, while the one
    // after "two words" starts a comment.
    const std::string source = "\xEF\xBB\xBF# a skin\r\n"
                               "bitmap \"two words\"  # the first picture\r\n"
                               "kind Row\n"
                               "string Text \"a \\\"quoted\\\" #hash\\\\ \\u00e9\\n\"\n"
                               "\t\tstring Other caf\xC3\xA9\n"
                               "  picture P \"two words\" 0 0 1 1 2 2 3 3 flag 1\n"
                               "int N +5\n";
    const ParsedSkin parsed = parse_skin_source(source);
    // The streamed part is evaluated only when the assertion fails, that is, when there is an
    // error to dereference.
    ASSERT_FALSE(parsed.error) << parsed.error->line << ": " << parsed.error->message;
    ASSERT_EQ(parsed.skin.kinds.size(), 1u);
    const NodeItem& row = parsed.skin.kinds[0];
    EXPECT_EQ(parsed.skin.pictures[0].text, u"two words");
    EXPECT_EQ(row.strings[0].value, u"a \"quoted\" #hash\\ \u00e9\n");
    EXPECT_EQ(row.strings[1].value, u"caf\u00e9");
    // The comment on the first line counts, and a carriage return with its line feed counts as one
    // break.
    EXPECT_EQ(row.strings[1].line, 5);
    EXPECT_EQ(row.pictures[0].value.points[3], (Point{3, 3}));
    EXPECT_EQ(row.pictures[0].value.flag, 1);
    EXPECT_EQ(row.integers[0].value, 5);
}

// Texts that a bare word cannot hold survive printing and parsing.
TEST(SkinSource, PrintsEveryTextSoThatItReadsBackTheSame) {
    SkinDescription skin;
    // The zeros in this description are source lines, of which an item built by hand has none.
    skin.text_a = {u"a b", 0};
    skin.pictures = {{u"with space", 0}, {u"#hash", 0}};
    skin.fonts = {{u"10 0 0 0 DejaVu Sans  ", 0}};
    NodeItem kind;
    kind.name = u"Row \"1\"";
    // Each text needs care in print: the empty one needs quotes, and the lone surrogate 0xD800 has
    // no UTF-8 form, so it can only be written as an escape.
    for (const std::u16string& text :
         {std::u16string(u""), std::u16string(u"back\\slash"), std::u16string(u"tab\there"),
          std::u16string(u"\u00e9\u4e2d"), std::u16string(u"\U0001F600"),
          std::u16string(1, char16_t{0xD800}) + u"x", std::u16string(u"del\u007f"),
          std::u16string(u"line\r\n")}) {
        // The count of strings so far gives the names Sa, Sb and so on. They must differ, since
        // two strings of one name in a kind are refused.
        kind.strings.push_back(
            {u"S" + std::u16string(1, char16_t(u'a' + kind.strings.size())), text, 0});
    }
    // Index 1 stands for the picture "#hash", so the reference must survive being printed as a
    // quoted name and looked up again. 65535 is the largest coordinate a picture point may have.
    kind.pictures = {{u"P", {1, {{{0, 0}, {1, 2}, {3, 4}, {65535, 5}}}, 7}, 0}};
    kind.fonts = {{u"F", 0, 0}};
    skin.kinds = {kind};
    const PrintedSkin printed = print_skin_source(skin);
    ASSERT_FALSE(printed.error);
    const CompiledSkin compiled = compile_skin_source(printed.text);
    ASSERT_FALSE(compiled.error) << compiled.error->line << ": " << compiled.error->message << "\n"
                                 << printed.text;
    // Comparing bytes leaves source lines out of it: the compiled items carry real ones, those of
    // skin are 0.
    EXPECT_EQ(compiled.bytes, testing::skin_bytes(skin));
}

// Source refers to a picture by its name but a description by its index. With two pictures named
// "frame" a reference could not be printed without losing which one is meant, so printing fails.
TEST(SkinSource, CannotPrintPicturesThatShareAName) {
    SkinDescription skin;
    skin.pictures = {{u"frame", 0}, {u"frame", 0}};
    const PrintedSkin printed = print_skin_source(skin);
    ASSERT_TRUE(printed.error);
    EXPECT_EQ(*printed.error, "pictures 0 and 1 share the name \"frame\"");
}

} // namespace
} // namespace pelicardia
