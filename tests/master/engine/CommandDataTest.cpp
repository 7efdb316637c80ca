#include <gmock/gmock.h>

#include "foundation/text/Text.h"
#include "master/engine/CommandData.h"
#include "master/engine/EngineConnection.h"

namespace quiltmere::master {
namespace {

using quiltmereSDK::TaskType;

TEST(EngineProtocol, HeaderHasTagLengthsKindAndCode) {
  EXPECT_EQ(toHex(BuildRequest(7, EngineCommandType::SetEnginePause, "ab")),
            "1800"
            "02000000"
            "02000000"
            "00020000"
            "20000000"
            "000000000000000000000000"
            "6162");
}

TEST(CommandData, PayloadsHoldTheirFieldsInOrder) {
  const auto document = [](const std::string& fields) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CommandData>\n\t<Version>2</Version>\n" +
           fields + "</CommandData>\n";
  };
  EXPECT_EQ(WriteJobDir({L"/任务", LockType::FolderLock}),
            document("\t<JobDir>/任务</JobDir>\n\t<LockType>FolderLock</LockType>\n"));
  EXPECT_EQ(
      WriteCacheDisk({L"/c", -1}),
      document("\t<CacheDiskDir>/c</CacheDiskDir>\n\t<CacheDiskDirSize>-1</CacheDiskDirSize>\n"));
  EXPECT_EQ(WriteCapability({{TaskType::Production}}),
            document("\t<Capabilities>\n\t\t<Capability>6</Capability>\n\t</Capabilities>\n"));
  EXPECT_EQ(WriteCapability({}), document(""));
}

TEST(CommandData, BadFieldsKeepTheirValuesExceptTheMaskAndTheCapabilities) {
  quiltmereSDK::ComputerInfo info;
  ASSERT_TRUE(ReadComputerInfoReply(
      "<CommandData><SystemCpuUsage>12</SystemCpuUsage><CacheDiskDirSize>5</CacheDiskDirSize>"
      "<SystemMemTotal>68719476736</SystemMemTotal><CommandTypeMask>64</CommandTypeMask>"
      "<LockType>FolderLock</LockType><Capabilities><Capability>3</Capability><x/>"
      "<Capability>99</Capability></Capabilities></CommandData>",
      info));
  EXPECT_THAT(info.Capabilities, testing::ElementsAre(TaskType{3}, TaskType{99}));
  EXPECT_FALSE(ReadComputerInfoReply("<Other/>", info));
  EXPECT_EQ(info.CommandTypeMask, 64);

  ASSERT_TRUE(ReadComputerInfoReply(
      "<CommandData><SystemCpuUsage>256</SystemCpuUsage>"
      "<CacheDiskDirSize>3000000000</CacheDiskDirSize><Capabilities><Capability>3</Capability>"
      "<Capability>x</Capability></Capabilities></CommandData>",
      info));
  EXPECT_EQ(info.SystemCpuUsage, 12);
  EXPECT_EQ(info.CacheDiskDirSize, 5);
  EXPECT_EQ(info.SystemMemTotal, std::uint64_t{1} << 36);
  EXPECT_EQ(info.LockType, 1);
  EXPECT_EQ(info.CommandTypeMask, 0);
  EXPECT_THAT(info.Capabilities, testing::IsEmpty());
}

}  // namespace
}  // namespace quiltmere::master
