/*
 * Carries out one command tail: Run splits it into command, arguments and redirection target,
 * creates the target through DosFiles, gathers the output as lines, and sends them either to that
 * file or to the console callback. Dir turns its arguments into a pattern and passes the files
 * found to WideListing. The parsing works on views into the caller's text, so that text must
 * outlive the call.
 */
#include "platform/dos/command_interpreter.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <optional>
#include <span>
#include <system_error>

#include "platform/dos/dos_names.h"
#include "platform/dos/wide_listing.h"

namespace talven::platform {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kRunSwitch = "/C";
constexpr std::string_view kDirCommand = "DIR";
constexpr std::string_view kAllFiles = "*.*";
constexpr char kWideSwitch = 'W';
constexpr char kSwitchMark = '/';
constexpr char kRedirection = '>';
constexpr std::string_view kBadCommand = "Bad command or file name";
constexpr std::string_view kInvalidSwitch = "Invalid switch - /";
constexpr std::string_view kFileCreationError = "File creation error";
// Listings go into files the Linux way, one line feed per line; readers of DOS files take it too.
constexpr char kLineEnd = '\n';

std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(kBlanks);
  return text.substr(start, end - start + 1);
}

// Counts the blocks open to unprivileged users, not the root reserve; a failed query shows as 0
// bytes free.
uint64_t FreeBytes(const std::filesystem::path& directory) {
  struct statvfs disk {};
  if (statvfs(directory.c_str(), &disk) != 0) return 0;
  return static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
}

std::string HeadingDirectory(const std::filesystem::path& directory) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::weakly_canonical(directory, error);
  return error ? directory.string() : absolute.string();
}

}  // namespace

void CommandInterpreter::Run(std::string_view command_tail) {
  std::string_view rest = Trimmed(command_tail);
  // A tail shorter than the switch is simply unequal here. No blank is needed after the switch, so
  // "/CDIR" runs DIR.
  if (UpperAscii(rest.substr(0, kRunSwitch.size())) != kRunSwitch) return;  // no command to carry out
  rest = Trimmed(rest.substr(kRunSwitch.size()));

  std::string_view target;
  // The first ">" splits the text: "DIR *.GIF/W > LIST.TXT" gives the target "LIST.TXT" and leaves
  // "DIR *.GIF/W". With nothing after the ">", the target stays empty and the output goes to the
  // console.
  if (const std::size_t redirection = rest.find(kRedirection); redirection != std::string_view::npos) {
    target = Trimmed(rest.substr(redirection + 1));
    rest = Trimmed(rest.substr(0, redirection));
  }
  // A slash ends the command word too, so "DIR/W" yields DIR with the arguments "/W".
  const std::size_t word_end = rest.find_first_of(" \t/");
  const std::string command = UpperAscii(rest.substr(0, word_end));
  const std::string_view arguments = word_end == std::string_view::npos ? "" : rest.substr(word_end);

  // DOS opens the redirection before it looks at the command, so even a bad command leaves the file.
  std::optional<DosHandle> output_file;
  if (!target.empty()) {
    const DosResult<DosHandle> created = files_.Create(target);
    if (!created.Ok()) {
      console_(kFileCreationError);
      return;
    }
    output_file = created.value;
  }
  std::vector<std::string> output;
  if (command == kDirCommand) {
    // The target already exists by now, emptied, so a listing whose pattern matches it shows it
    // with size 0.
    output = Dir(arguments);
  } else if (!command.empty()) {
    output.emplace_back(kBadCommand);
  }
  if (output_file) {
    WriteLines(*output_file, output);
    files_.Close(*output_file);
  } else {
    for (const std::string& line : output) console_(line);
  }
}

std::vector<std::string> CommandInterpreter::Dir(std::string_view arguments) const {
  std::string pattern;
  for (std::size_t start = arguments.find_first_not_of(kBlanks); start != std::string_view::npos;
       start = arguments.find_first_not_of(kBlanks, start)) {
    // The search starts one character later, so a slash that opens a switch does not end it at
    // once. " *.GIF/W" gives "*.GIF" and then "/W".
    std::size_t end = arguments.find_first_of(" \t/", start + 1);
    const std::string_view word = arguments.substr(start, end - start);
    if (word.front() == kSwitchMark) {
      // Only the first letter counts. A lone "/" becomes a blank and is refused.
      const char switch_letter = word.size() > 1 ? UpperAscii(word.substr(1, 1)).front() : ' ';
      if (switch_letter != kWideSwitch) return {std::string(kInvalidSwitch) + std::string(word.substr(1))};
    } else if (pattern.empty()) {
      pattern = word;
    }
    start = end;
  }
  if (pattern.empty()) pattern = kAllFiles;
  return WideListing({HeadingDirectory(files_.CurrentDirectory()), files_.FindFiles(pattern),
                      FreeBytes(files_.CurrentDirectory())});
}

void CommandInterpreter::WriteLines(DosHandle file, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + kLineEnd;
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  while (!bytes.empty()) {
    // A text of 70,000 bytes goes out as 65,535 and then 4,465. Empty output never reaches Write,
    // where zero bytes would mean truncation.
    const std::span<const uint8_t> block = bytes.first(std::min(bytes.size(), DosFiles::kMaxTransfer));
    const DosResult<uint16_t> written = files_.Write(file, block);
    if (!written.Ok() || written.value == 0) return;  // the disk is full: DOS leaves the file short
    bytes = bytes.subspan(written.value);
  }
}

}  // namespace talven::platform
