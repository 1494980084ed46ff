// lumaro-ps3 run on each input built to hurt (AdversarialInputs.h), with each of its commands
// that reads a file. Whatever the input, the tool ends by itself (never by a signal: no abort, no
// sanitizer report) with status 0, 1 or 2; when it fails it says so in exactly one line
// "lumaro-ps3: ..." on standard error and writes no output file (update: leaves the file as it
// was). Form text the library refuses is refused with the library's line and column.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "AdversarialInputs.h"
#include "ReliabilitySupport.h"
#include "ToolRunner.h"

namespace Reliability {
void PrintTo(const TAdversarialInput& input, std::ostream* os) { *os << input.Name; }
}  // namespace Reliability

namespace {

using Reliability::TAdversarialInput;
using Reliability::TInputKind;
using testing::HasSubstr;
using testing::StartsWith;

enum class TCommand { Check, Update, Apply, Convert, Form, FormFromIni };
constexpr TCommand Commands[] = {TCommand::Check,   TCommand::Update, TCommand::Apply,
                                 TCommand::Convert, TCommand::Form,   TCommand::FormFromIni};

const char* CommandName(TCommand c) {
  switch (c) {
    case TCommand::Check:
      return "Check";
    case TCommand::Update:
      return "Update";
    case TCommand::Apply:
      return "Apply";
    case TCommand::Convert:
      return "Convert";
    case TCommand::Form:
      return "Form";
    case TCommand::FormFromIni:
      return "FormFromIni";
  }
  return "?";
}

void PrintTo(TCommand c, std::ostream* os) { *os << CommandName(c); }

bool FormRefusedByLibrary(const TAdversarialInput& input) {
  const std::string name = input.Name;
  return name == "deep-nesting.dfm" || name == "unterminated-string.dfm" || name == "missing-end.dfm";
}

class ToolOnAdversarialInput : public testing::TestWithParam<std::tuple<TAdversarialInput, TCommand>> {};

TEST_P(ToolOnAdversarialInput, EndsByItselfWithOneClearLineOnFailure) {
  const auto& [input, command] = GetParam();
  Reliability::TScratchDir dir;
  const std::string file = dir.File(input.Name);
  const std::string bytes = input.Make();
  Reliability::WriteBytes(file, bytes);
  const std::string out = dir.File("out");

  std::vector<std::string> args;
  switch (command) {
    case TCommand::Check:
      args = {"check", file};
      break;
    case TCommand::Update:
      args = {"update", file};
      break;
    case TCommand::Apply:
      args = {"apply", file};
      break;
    case TCommand::Convert:
      args = {"convert", "--from", "UTF-8", "--to", "WINDOWS-1252", file, "-o", out};
      break;
    case TCommand::Form:
      args = {"form", file};
      break;
    case TCommand::FormFromIni:
      args = {"form", "--from-ini", file, "-o", out};
      break;
  }
  // Standard output is discarded: the dialogs of `apply` can be large.
  LumaroTest::TRunOptions options;
  options.DiscardOutput = true;
  const LumaroTest::TToolRun run = LumaroTest::RunTool(args, dir.Path(), options);

  ASSERT_LT(run.Exit, 128) << "ended by signal " << run.Exit - 128 << "; standard error:\n" << run.Err.substr(0, 4000);
  const int status = run.Exit;
  ASSERT_TRUE(status == 0 || status == 1 || status == 2) << "status " << status << "\n" << run.Err.substr(0, 4000);
  const bool findings = command == TCommand::Check && status == 1;
  if (status == 0 || (findings && run.Err.empty())) {
    EXPECT_EQ(run.Err, "");
  } else {
    EXPECT_THAT(run.Err, StartsWith("lumaro-ps3: "));
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err.substr(0, 4000);
    EXPECT_TRUE(!run.Err.empty() && run.Err.back() == '\n');
    if (command == TCommand::Convert || command == TCommand::FormFromIni) {
      EXPECT_FALSE(std::filesystem::exists(out)) << "a failed run wrote its output file";
    }
    if (command == TCommand::Update) {
      EXPECT_TRUE(Reliability::ReadBytes(file) == bytes) << "a failed update changed the file";
    }
  }
  // No translation file is form text; and the tool refuses the form text the library refuses.
  if (command == TCommand::Form && (input.Kind == TInputKind::TranslationFile || FormRefusedByLibrary(input))) {
    EXPECT_EQ(status, 2);
    EXPECT_THAT(run.Err, HasSubstr(": line ")) << "the library's position is missing";
  }
  // Only the input and, after a successful run, the output file: no temporary file is left.
  std::vector<std::string> expected{input.Name};
  if (std::filesystem::exists(out)) expected.push_back("out");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.Entries(), expected);
}

std::string TestName(const testing::TestParamInfo<std::tuple<TAdversarialInput, TCommand>>& info) {
  std::string name;
  for (const char* p = std::get<0>(info.param).Name; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name + "_" + CommandName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(AdversarialTool, ToolOnAdversarialInput,
                         testing::Combine(testing::ValuesIn(Reliability::AdversarialInputs().begin(),
                                                            Reliability::AdversarialInputs().end()),
                                          testing::ValuesIn(Commands)),
                         TestName);

}  // namespace
