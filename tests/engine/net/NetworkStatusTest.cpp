/*
 * Checks how reachability is read from a folder shaped like /sys/class/net, and how overrides
 * replace that answer. WriteInterfaces lays out one folder per case and FromSystem reads it. The
 * second test goes through Current, where a value set by call beats the environment variable, and
 * the variable beats the system. Both overrides hold for the whole process, so the fixture clears
 * them around each test.
 */
#include "engine/net/NetworkStatus.h"

#include <gtest/gtest.h>

#include <fstream>

#include <stdlib.h>

#include "tests/support/TestEnvironment.h"

using Engine::NetworkStatus;
using Engine::Reachability;

namespace {

struct Interface {
    const char* name;
    const char* operstate;
    const char* carrier;  // null: reading fails, as for an interface that is down
    int type;
    const char* uevent = "";
};

// A folder laid out like /sys/class/net with the given interfaces.
void WriteInterfaces(const std::filesystem::path& root, const std::vector<Interface>& interfaces)
{
    // Interfaces of the case before would otherwise be counted too. With an empty list the folder
    // is not made again, so the "nothing" case reads a missing folder.
    std::filesystem::remove_all(root);
    for (const Interface& i : interfaces) {
        const std::filesystem::path folder = root / i.name;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "operstate") << i.operstate << "\n";
        if (i.carrier != nullptr) {
            std::ofstream(folder / "carrier") << i.carrier << "\n";
        }
        std::ofstream(folder / "type") << i.type << "\n";
        // Written as given, without an added line break, so the cases carry their own.
        std::ofstream(folder / "uevent") << i.uevent;
    }
}

class NetworkStatusTest : public ::testing::Test {
protected:
    // Clearing beforehand also removes a variable inherited from the shell that started the tests.
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        NetworkStatus::SetOverride(std::nullopt);
        unsetenv(NetworkStatus::kOverrideVariable);
    }
};

}  // namespace

TEST_F(NetworkStatusTest, InterfacesAreClassified)
{
    const Interface lo{"lo", "unknown", "1", 772};
    const Interface ethUp{"eth0", "up", "1", 1};
    const Interface ethDown{"eth0", "down", nullptr, 1};
    const Interface ethNoCable{"enp3s0", "down", "0", 1};
    const Interface wifi{"wlan0", "up", "1", 1, "DEVTYPE=wlan\n"};
    const Interface wwan{"wwan0", "up", "1", 1};
    const Interface rmnet{"rmnet_data0", "unknown", "1", 519};
    const Interface ppp{"ppp0", "unknown", "1", 512};
    // The DEVTYPE entry stands on the second line, so the whole uevent file has to be searched,
    // not just its start.
    const Interface modem{"usb0", "up", "1", 1, "INTERFACE=usb0\nDEVTYPE=wwan\n"};
    // Only the name sets this apart from the working eth0 above.
    const Interface docker{"docker0", "up", "1", 1};
    const Interface tunnel{"tun0", "unknown", "1", 65534};
    const Interface wireguard{"wg0", "unknown", "1", 65534};
    // State, carrier and type equal those of the two tunnels, so only the name can show that this
    // is a modem.
    const Interface mhiModem{"wwan0", "unknown", "1", 65534};
    // The carrier reads "1", yet the state keeps it from counting.
    const Interface dormant{"wlan1", "dormant", "1", 1};

    struct Case {
        const char* what;
        std::vector<Interface> interfaces;
        Reachability expected;
    };
    const Case cases[] = {
        {"nothing", {}, Reachability::None},
        {"loopback only", {lo}, Reachability::None},
        {"ethernet up", {lo, ethUp}, Reachability::LocalAreaNetwork},
        {"ethernet down", {lo, ethDown, ethNoCable}, Reachability::None},
        {"wi-fi", {wifi}, Reachability::LocalAreaNetwork},
        {"wwan", {lo, wwan}, Reachability::CarrierData},
        {"rmnet", {rmnet}, Reachability::CarrierData},
        {"ppp", {ppp}, Reachability::CarrierData},
        {"usb modem", {modem}, Reachability::CarrierData},
        {"wi-fi wins over carrier", {wwan, wifi}, Reachability::LocalAreaNetwork},
        {"local bridge is no network", {lo, docker}, Reachability::None},
        {"a tunnel alone is no network", {lo, tunnel, wireguard}, Reachability::None},
        {"a tunnel over carrier data", {tunnel, wwan}, Reachability::CarrierData},
        {"a tunnel over wi-fi", {wireguard, wifi}, Reachability::LocalAreaNetwork},
        {"modem without a link type", {mhiModem}, Reachability::CarrierData},
        {"dormant wi-fi", {dormant, ethDown}, Reachability::None},
    };
    TestSupport::TemporaryDirectory dir("net");
    for (const Case& c : cases) {
        WriteInterfaces(dir.Path() / "net", c.interfaces);
        EXPECT_EQ(NetworkStatus::FromSystem((dir.Path() / "net").string()), c.expected) << c.what;
    }
    EXPECT_EQ(NetworkStatus::FromSystem((dir.Path() / "no such folder").string()), Reachability::None);
}

TEST_F(NetworkStatusTest, OverridesWinInOrder)
{
    struct Case {
        const char* variable;  // null: unset
        std::optional<Reachability> call;
        std::optional<Reachability> expected;  // absent: whatever the system says
    };
    const Case cases[] = {
        {"none", std::nullopt, Reachability::None},
        {"carrier", std::nullopt, Reachability::CarrierData},
        {"LAN", std::nullopt, Reachability::LocalAreaNetwork},
        {"none", Reachability::LocalAreaNetwork, Reachability::LocalAreaNetwork},
        {nullptr, Reachability::CarrierData, Reachability::CarrierData},
        {"wifi", std::nullopt, std::nullopt},  // not a known value: ignored (logged once)
        {nullptr, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The environment outlives a loop pass, so a null entry has to unset what an earlier row
        // left.
        if (c.variable != nullptr) {
            setenv(NetworkStatus::kOverrideVariable, c.variable, 1);
        } else {
            unsetenv(NetworkStatus::kOverrideVariable);
        }
        // An empty value takes back the override of the row before.
        NetworkStatus::SetOverride(c.call);
        const Reachability answer = NetworkStatus::Current();
        // Rows without an expected value are compared with what this machine reports now, so they
        // hold with or without a network.
        EXPECT_EQ(answer, c.expected.value_or(NetworkStatus::FromSystem())) << (c.variable ? c.variable : "(unset)");
        EXPECT_EQ(NetworkStatus::IsLocalAreaNetwork(), answer == Reachability::LocalAreaNetwork);
    }
    // Upper and lower case make no difference: "carrier" in the table and "Carrier" here give the
    // same value.
    EXPECT_EQ(NetworkStatus::ParseOverride("Carrier"), Reachability::CarrierData);
    EXPECT_EQ(NetworkStatus::ParseOverride(""), std::nullopt);
}
