// Feeds arbitrary command lines to the option parser, and the --input value it takes to the input's
// own parser. A refused line says why in one line; a taken one holds values inside their ranges.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/options.h"
#include "audio/audio_input_option.h"
#include "text/quoted_text.h"

namespace {

constexpr size_t kMostArguments = 12;

bool OneLine(const std::string& message) {
  return !message.empty() && message.find('\n') == std::string::npos;
}

void CheckTaken(const talven::app::Options& options) {
  const bool scale_ok = options.scale >= 0 && options.scale <= 16;
  const bool frames_ok = options.frames == -1 || options.frames >= 1;
  const bool port_ok =
      options.sb_base_port >= 0x210 && options.sb_base_port <= 0x260 && options.sb_base_port % 0x10 == 0;
  if (!scale_ok || !frames_ok || !port_ok) __builtin_trap();
  std::string error;
  const auto input = talven::platform::ParseAudioInput(options.input, error);
  if (!input && !OneLine(error)) __builtin_trap();
  if (input && input->kind == talven::platform::AudioInputSpec::Kind::kTone &&
      !(input->tone_hz > 0.0 && input->tone_hz <= talven::platform::kMaxToneHz))
    __builtin_trap();
}

// An argument that the parser does not take as an option or an option's value: not starting with '-'
// (or "-" alone), or after "--".
bool NamesAnArgument(const std::string& error, const std::vector<std::string>& arguments) {
  constexpr std::string_view kUnexpected = "unexpected argument ";
  if (!error.starts_with(kUnexpected)) return true;
  bool after_end_of_options = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool plain = after_end_of_options || argument == "-" || !argument.starts_with('-');
    if (plain && error == std::string(kUnexpected) + talven::platform::QuoteForMessage(argument)) return true;
    if (argument == "--") after_end_of_options = true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  std::vector<std::string> arguments{"talven"};
  while (provider.remaining_bytes() > 0 && arguments.size() <= kMostArguments) {
    std::string argument = provider.ConsumeRandomLengthString(64);
    argument.resize(std::min(argument.size(), argument.find('\0')));  // a command line's words end at 0
    arguments.push_back(std::move(argument));
  }
  const talven::app::ParseResult result = talven::app::ParseOptions(arguments);
  if (result.options) {
    CheckTaken(*result.options);
  } else if (!OneLine(result.error) || !NamesAnArgument(result.error, arguments)) {
    __builtin_trap();
  }
  return 0;
}
