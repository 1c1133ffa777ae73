/*
 * Checks how a list of Pulse sources becomes the names a user sees, how a typed name leads back to
 * one source, and which SDL driver setting makes Pulse the capture side. The listing turns own
 * names into descriptions, the lookup goes the other way, and the start check takes the listing as
 * a callable. One shared source table feeds all three, so a changed entry moves the expectations
 * of each.
 */
#include "host/pulse_names/pulse_source_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/start_checks.h"
#include "host/pulse/pulse_backend_choice.h"

namespace talven::host {
namespace {

// The entries clash on purpose: "vsink.monitor" is the own name of the second and the description
// of the fourth, and "bare" has nothing but its own name to show. The order counts too, as the
// listing is compared in table order.
const std::vector<PulseSource> kSources = {
    {"alsa_input.usb-mic", "USB Microphone"},
    {"vsink.monitor", "Monitor of Null Output"},
    {"bare", ""},
    // A description that is another source's own name: the description wins, as listed.
    {"odd", "vsink.monitor"},
};

TEST(PulseCaptureDevices, ListsDescriptionsMonitorsIncludedAndWhatTheDefaultIs) {
  const platform::CaptureDeviceList devices = CaptureDevicesFromPulse(kSources, "vsink.monitor");
  EXPECT_EQ(devices.names,
            (std::vector<std::string>{"USB Microphone", "Monitor of Null Output", "bare", "vsink.monitor"}));
  // The default goes in as an own name and comes out as the description, so it can be matched
  // against the listed names.
  EXPECT_EQ(devices.default_name, "Monitor of Null Output");
  EXPECT_TRUE(devices.unreachable.empty());
}

TEST(PulseCaptureDevices, UnknownOrMissingDefaultLeavesItUnsaid) {
  EXPECT_EQ(CaptureDevicesFromPulse(kSources, "").default_name, "");
  // An own name that no source bears gives the same empty text as no default at all, not the raw
  // name.
  EXPECT_EQ(CaptureDevicesFromPulse(kSources, "gone.monitor").default_name, "");
  EXPECT_TRUE(CaptureDevicesFromPulse({}, "").names.empty());
}

struct FindCase {
  std::string name;
  std::string wanted;
  // The own name of the source found, even when the search was by description; nullopt when
  // nothing matches.
  std::optional<std::string> expected;
};

class FindPulseSourceTable : public testing::TestWithParam<FindCase> {};

TEST_P(FindPulseSourceTable, FindsTheSourceMeant) {
  EXPECT_EQ(FindPulseSource(kSources, GetParam().wanted), GetParam().expected);
}

// "vsink.monitor" gives "odd", although the second source bears that own name and stands earlier.
// A single pass trying both names of each source in turn would stop at the second, so descriptions
// have to be tried on the whole table first.
INSTANTIATE_TEST_SUITE_P(Names, FindPulseSourceTable,
                         testing::Values(FindCase{"ByDescription", "Monitor of Null Output", "vsink.monitor"},
                                         FindCase{"ByOwnName", "alsa_input.usb-mic", "alsa_input.usb-mic"},
                                         FindCase{"DescriptionBeforeOwnName", "vsink.monitor", "odd"},
                                         FindCase{"SourceWithoutDescription", "bare", "bare"},
                                         FindCase{"CaseMatters", "usb microphone", std::nullopt},
                                         FindCase{"NoSuchSource", "No Such Mic", std::nullopt}),
                         [](const auto& param_info) { return param_info.param.name; });

TEST(PulseCaptureDevices, StartCheckTakesAnOwnNameButRefusesAnUnknownOne) {
  const auto list = [] { return CaptureDevicesFromPulse(kSources, "vsink.monitor"); };
  const auto device = [](std::string name) {
    return platform::AudioInputSpec{platform::AudioInputSpec::Kind::kDevice, std::move(name), 0.0};
  };
  // nullopt means the choice is accepted; a refusal comes back as the text to show.
  EXPECT_EQ(app::CheckCaptureDeviceChoice(device("alsa_input.usb-mic"), false, true, list), std::nullopt);
  EXPECT_EQ(app::CheckCaptureDeviceChoice(device("USB Microphone"), false, true, list), std::nullopt);
  const auto refusal = app::CheckCaptureDeviceChoice(device("No Such Mic"), false, true, list);
  ASSERT_TRUE(refusal.has_value());
  // Only the descriptions are offered, as --list-inputs shows them.
  EXPECT_NE(refusal->find("'USB Microphone', 'Monitor of Null Output'"), std::string::npos) << *refusal;
  EXPECT_EQ(refusal->find("alsa_input"), std::string::npos) << *refusal;
}

struct DriverCase {
  std::string name;
  // Null stands for a setting that is not there, which gives the same answer as an empty one.
  const char* sdl_audio_driver;
  bool pulse_wanted;
};

class PulseCaptureWantedTable : public testing::TestWithParam<DriverCase> {};

TEST_P(PulseCaptureWantedTable, FollowsTheDriverSdlWouldTryFirst) {
  EXPECT_EQ(PulseCaptureWanted(GetParam().sdl_audio_driver), GetParam().pulse_wanted);
}

// The first entry with text in it decides: " , pipewire ,alsa" drops the blank entry, trims the
// next and gives true, while "alsa,pulseaudio" gives false although Pulse is in the list.
INSTANTIATE_TEST_SUITE_P(Drivers, PulseCaptureWantedTable,
                         testing::Values(DriverCase{"Unset", nullptr, true}, DriverCase{"Empty", "", true},
                                         DriverCase{"PulseAudio", "pulseaudio", true},
                                         DriverCase{"PipeWire", "pipewire", true},
                                         DriverCase{"AnyCase", "PulseAudio", true},
                                         DriverCase{"PulseFirstInList", "pulseaudio,alsa", true},
                                         DriverCase{"SpacesAndEmptyEntries", " , pipewire ,alsa", true},
                                         DriverCase{"Alsa", "alsa", false},
                                         DriverCase{"AlsaFirstInList", "alsa,pulseaudio", false},
                                         DriverCase{"Dummy", "dummy", false},
                                         DriverCase{"Disk", "disk", false}),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace talven::host
