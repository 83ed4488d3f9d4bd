#include "ftpkit/CommandText.h"

#include <gtest/gtest.h>

using namespace ftpkit;

TEST(CommandText, passivePortIsReadFromTheReplyAndItsAddressIgnored)
{
    const struct
    {
        const char *reply;
        std::optional<std::uint16_t> port;
    } cases[] = {
        { "227 Entering Passive Mode (127,0,0,1,4,1).", 1025 },
        { "227 Entering Passive Mode (10,9,8,7,200,10)", 51210 },
        { "227 =192,168,1,2,0,21", 21 },
        { "229 Entering Extended Passive Mode (|||6446|)", 6446 },
        { "229 Extended (!!!80!)", 80 },
        { "227 Entering Passive Mode (1,2,3,4,5)", std::nullopt },
        { "227 Entering Passive Mode (1,2,3,4,256,1)", std::nullopt },
        { "227 Entering Passive Mode (1,2,3,4,0,0)", std::nullopt },
        { "229 Extended (|||70000|)", std::nullopt },
        { "229 Extended (||6446|)", std::nullopt },
        { "229 Extended (|||)", std::nullopt },
        { "500 PASV not understood", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(passivePort(c.reply), c.port) << c.reply;
}

TEST(CommandText, lineBreaksAndNulBreakACommandLine)
{
    EXPECT_FALSE(breaksCommandLine(u"a name with spaces/and slashes"));
    EXPECT_TRUE(breaksCommandLine(u"x\r\nDELE y"));
    EXPECT_TRUE(breaksCommandLine(u"x\ny"));
    EXPECT_TRUE(breaksCommandLine(u"x\ry"));
    EXPECT_TRUE(breaksCommandLine(std::u16string_view(u"x\0y", 3)));
}

TEST(CommandText, portCommandNamesTheListenerByItsAddressFamily)
{
    const struct
    {
        const char *address;
        std::uint16_t port;
        const char *command; // empty: no command
        const char *argument;
    } cases[] = {
        { "127.0.0.1", 1025, "PORT", "127,0,0,1,4,1" },
        { "10.9.8.7", 51210, "PORT", "10,9,8,7,200,10" },
        { "0.0.0.0", 0, "PORT", "0,0,0,0,0,0" },
        { "255.255.255.255", 65535, "PORT", "255,255,255,255,255,255" },
        // The IPv4 address inside an IPv4-mapped one: PORT, which every server knows.
        { "::ffff:192.168.1.2", 21, "PORT", "192,168,1,2,0,21" },
        { "::FFFF:10.0.0.1", 256, "PORT", "10,0,0,1,1,0" },
        { "::1", 50000, "EPRT", "|2|::1|50000|" },
        { "2001:db8::7", 2121, "EPRT", "|2|2001:db8::7|2121|" },
        { "256.0.0.1", 1, "", "" },
        { "1.2.3", 1, "", "" },
        { "1.2.3.4.5", 1, "", "" },
        { "1.2.3.-4", 1, "", "" },
        { "a.b.c.d", 1, "", "" },
        { "", 1, "", "" },
        { "::1|3|x", 1, "", "" },
    };
    for (const auto &c : cases) {
        const std::optional<PortCommand> command = portCommand(c.address, c.port);
        ASSERT_EQ(command.has_value(), *c.command != 0) << c.address;
        if (!command)
            continue;
        EXPECT_EQ(command->command, c.command) << c.address;
        EXPECT_EQ(command->argument, c.argument) << c.address;
    }
}
