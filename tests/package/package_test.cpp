// The package builds as a host sees them: through LoadPackage, their exported names and the IDE.
#include "DesignPackages.h"
#include "Designer.h"
#include "Forms.h"
#include "Packages.h"
#include "Palette.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Expected facts for one build, compared with what the loaded package reports. Requires is matched
// in order as well as content, so a reordered list fails too.
struct TBuild {
  const char* Path;
  const char* Name;
  int Generation;
  std::vector<std::string> Requires;
  const char* FileVersion;
  const char* ProductVersion;
  // Matches the first entry of this build's own Requires: the mismatch test expects the refusal to
  // name the earliest unmet requirement in list order.
  const char* OtherGenerationsFirstPackage;  // what a host of the other generation misses first
};

const TBuild D7{LUMARO_PACKAGE_D7,
                "LumaroPrintSys3D7",
                7,
                {"vclactnband70", "designide70", "vclx70", "dbrtl70", "vcljpg70", "dxComnD7", "dxPSCoreD7", "dxThemeD7",
                 "cxLibraryVCLD7", "vcl70", "rtl70"},
                "1.0.0.0",
                "1.0.0.0",
                "vclactnband70"};
const TBuild D11{LUMARO_PACKAGE_D11,
                 "LumaroPrintSys3D11",
                 11,
                 {"vclactnband100", "designide100", "vclx100", "dbrtl100", "vcljpg100", "dxComnD11", "dxPSCoreD11",
                  "dxThemeD11", "cxLibraryD11", "vcl100", "rtl100"},
                 "3.0.2.0",
                 "3.0.2",
                 "vclactnband100"};

// Takes a pointer because the tests are parameterised by const TBuild*; without this overload
// GoogleTest would print a bare address in failure messages.
void PrintTo(const TBuild* build, std::ostream* os) { *os << build->Name; }

// Itanium-mangled name of a namespace-scope variable: 15 and 18 are the lengths of the two
// identifiers that follow. Renaming either one means changing its length here as well. The
// variable's type is not part of the name, so a change of type would go unnoticed by dlsym.
constexpr const char* DefaultInstanceSymbol = "_ZN15Lumaroprintsys318LumaroPrintSystem3E";

// The package's Lumaroprintsys3::LumaroPrintSystem3, read through the library's symbol.
Classes::TComponent* DefaultInstance(void* library) {
  void* symbol = dlsym(library, DefaultInstanceSymbol);
  // A missing symbol also yields nullptr, which callers read as "no instance", so the failure is
  // recorded here to tell the two apart. ADD_FAILURE is used since FAIL would need a void
  // function.
  if (!symbol) {
    ADD_FAILURE() << "the package exports no " << DefaultInstanceSymbol;
    return nullptr;
  }
  void* value = nullptr;
  // dlsym gives the address of the variable, not its value, so the pointer stored there is copied
  // out. The cast from void* adjusts nothing and relies on the TComponent part lying at the start
  // of the object.
  std::memcpy(&value, symbol, sizeof value);
  return static_cast<Classes::TComponent*>(value);
}

// The package's start-up and shut-down, called directly with the library held mapped, so that its
// variables stay readable throughout.
struct TEntryPoints {
  // A symbol that is not found leaves a null pointer, so tests assert both members before calling
  // through them. The pointers are usable only while the library stays mapped.
  explicit TEntryPoints(void* library)
      : Initialize(reinterpret_cast<void (*)()>(dlsym(library, "Initialize"))),
        Finalize(reinterpret_cast<void (*)()>(dlsym(library, "Finalize"))) {}
  void (*Initialize)();
  void (*Finalize)();
};

bool Mapped(const char* path) {
  // RTLD_NOLOAD gives a handle only if the library is already resident, but that handle still adds
  // a reference. The dlclose gives it back; otherwise the probe itself would keep the library
  // mapped and later checks for unmapping would fail.
  void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override { Forms::Initialization(); }
  void TearDown() override {
    Forms::Finalization();
    // The package host is global state, so it is reset here to keep one test's generation from
    // reaching the next.
    Sysutils::SetPackageHost({});
  }
  // Tests take this count before acting and compare differences, so they need not assume that the
  // application starts out owning nothing.
  int OwnedByApplication() const { return Forms::Application->ComponentCount(); }
};

class PackageBuildTest : public PackageTest, public ::testing::WithParamInterface<const TBuild*> {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    // The host has the same generation as the build, so the build's requirements can be met and a
    // failure in these tests is not a refused generation.
    Sysutils::SetPackageHost(Designintf::IdeHost(GetParam()->Generation));
  }
  const TBuild& Build() const { return *GetParam(); }
};

TEST_P(PackageBuildTest, ExportsTheThreeEntryPointsUnmangled) {
  // Opened with dlopen directly, so the raw exports are examined without LoadPackage taking part.
  // RTLD_NOW makes unresolved functions fail here and not at a later call.
  void* library = dlopen(Build().Path, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_NE(dlsym(library, "Initialize"), nullptr);
  EXPECT_NE(dlsym(library, "Finalize"), nullptr);
  EXPECT_NE(dlsym(library, "@GetPackageInfoTable"), nullptr);
  EXPECT_EQ(dlsym(library, "$GetPackageInfoTable"), nullptr) << "the link-time name must be gone";
  dlclose(library);
}

TEST_P(PackageBuildTest, InfoTableDescribesTheBuild) {
  System::HMODULE module = Sysutils::LoadPackage(Build().Path);
  const Sysutils::TPackageInfoTable& info = Sysutils::GetPackageInfo(module);
  EXPECT_STREQ(info.Name, Build().Name);
  EXPECT_EQ(info.Generation, Build().Generation);
  // The whole flag word is compared, so an extra flag fails just as a missing one does.
  EXPECT_EQ(info.Flags, Sysutils::pfDesignTime | Sysutils::pfRunTime | Sysutils::pfNeverBuild);
  EXPECT_THAT(std::vector<std::string>(info.Requires.begin(), info.Requires.end()), ElementsAreArray(Build().Requires));

  std::vector<std::string> units;
  std::vector<bool> hasRegister;
  // Names and the presence of a Register procedure go into parallel lists matched by position: the
  // second and third units have one, while SysInit and the package's own unit do not.
  for (const Sysutils::TPackageUnit& u : info.Contains) {
    units.emplace_back(u.Name);
    hasRegister.push_back(u.Register != nullptr);
  }
  EXPECT_THAT(units, ElementsAre("SysInit", "LumaroPrintSys3", "LumaroPS3_Editor", Build().Name));
  EXPECT_THAT(hasRegister, ElementsAre(false, true, true, false));

  const Sysutils::TPackageVersionInfo& v = info.Version;
  EXPECT_STREQ(v.FileVersion, Build().FileVersion);
  EXPECT_STREQ(v.ProductVersion, Build().ProductVersion);
  // EXPECT_STREQ treats a null pointer and an empty string as different, so these fields must be
  // present and empty, not null.
  for (const char* other : {v.CompanyName, v.FileDescription, v.InternalName, v.LegalCopyright, v.LegalTrademarks,
                            v.OriginalFilename, v.ProductName, v.Comments})
    EXPECT_STREQ(other, "");

  const std::string description = info.Description;
  if (Build().Generation == 7) {
    EXPECT_EQ(description, "");
  } else {
    EXPECT_THAT(description, HasSubstr("LumaroPrintSys3"));
    EXPECT_THAT(description, HasSubstr("v3.0.2"));
    EXPECT_THAT(description, HasSubstr("generation 11"));
    EXPECT_EQ(description.find_first_of("\r\n"), std::string::npos) << "one line";
  }
  Sysutils::UnloadPackage(module);
}

TEST_P(PackageBuildTest, InitializeTwiceFinalizeTwiceMakeAndFreeOneDefaultInstance) {
  void* library = dlopen(Build().Path, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const TEntryPoints entry(library);
  ASSERT_TRUE(entry.Initialize && entry.Finalize);
  const int before = OwnedByApplication();
  // Mapping the library alone must not create the instance; that is left to Initialize.
  ASSERT_EQ(DefaultInstance(library), nullptr);

  entry.Initialize();
  Classes::TComponent* instance = DefaultInstance(library);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->ClassName(), "TLumaroPrintSys3");
  EXPECT_EQ(instance->Owner(), Forms::Application);
  // Start-up calls nest. Two Initialize calls give one owned component, not two; the first
  // Finalize leaves it in place and the second removes it, so the count goes before + 1, before +
  // 1, before + 1, before.
  entry.Initialize();
  EXPECT_EQ(DefaultInstance(library), instance);
  EXPECT_EQ(OwnedByApplication(), before + 1);

  entry.Finalize();
  EXPECT_EQ(DefaultInstance(library), instance) << "the first Finalize must not stop the units";
  EXPECT_EQ(OwnedByApplication(), before + 1);
  entry.Finalize();
  EXPECT_EQ(DefaultInstance(library), nullptr);
  EXPECT_EQ(OwnedByApplication(), before);
  entry.Finalize();  // unmatched: nothing is left to stop
  EXPECT_EQ(OwnedByApplication(), before);

  entry.Initialize();  // the units start again from nothing
  // This also covers the unmatched Finalize above: had it pushed a nesting count to -1, this
  // Initialize would only bring it back to 0 and build nothing.
  EXPECT_NE(DefaultInstance(library), nullptr);
  EXPECT_EQ(OwnedByApplication(), before + 1);
  entry.Finalize();
  EXPECT_EQ(OwnedByApplication(), before);
  dlclose(library);
}

TEST_P(PackageBuildTest, AFailedInitializeLeavesALaterOneLikeAFirst) {
  void* library = dlopen(Build().Path, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const TEntryPoints entry(library);
  ASSERT_TRUE(entry.Initialize && entry.Finalize);
  const int before = OwnedByApplication();

  int reads = 0;  // the default instance's fifth text cannot be read
  // Throwing at the fifth read, not the first, interrupts construction part-way, so there is work
  // to undo. The hook refers to the local counter and must not outlive this test.
  System::SetLoadResStringHook([&reads](const System::TResStringRec&, const System::AnsiString&) {
    if (++reads == 5) throw Sysutils::Exception("injected resource read failure");
  });
  EXPECT_THROW(entry.Initialize(), Sysutils::Exception);
  // EXPECT_THROW is non-fatal, so the hook is removed even when the expectation fails, and the
  // second start-up runs without it.
  System::SetLoadResStringHook({});
  EXPECT_EQ(DefaultInstance(library), nullptr);
  EXPECT_EQ(OwnedByApplication(), before);
  entry.Finalize();  // nothing started, nothing to stop

  entry.Initialize();
  EXPECT_NE(DefaultInstance(library), nullptr) << "a start-up after the failed one must build the default instance";
  EXPECT_EQ(OwnedByApplication(), before + 1);
  entry.Finalize();
  EXPECT_EQ(DefaultInstance(library), nullptr);
  EXPECT_EQ(OwnedByApplication(), before);
  dlclose(library);
}

TEST_P(PackageBuildTest, LoadingTwiceIsCountedByTheLoader) {
  const int before = OwnedByApplication();
  System::HMODULE first = Sysutils::LoadPackage(Build().Path);
  System::HMODULE second = Sysutils::LoadPackage(Build().Path);
  EXPECT_EQ(first, second);
  // Two loads share one entry with a count of 2, and one default instance. The size is asserted,
  // not merely expected, because the next line indexes the list.
  ASSERT_EQ(Sysutils::LoadedPackages().size(), 1u);
  EXPECT_EQ(Sysutils::LoadedPackages()[0].LoadCount, 2);
  EXPECT_EQ(OwnedByApplication(), before + 1);

  Sysutils::UnloadPackage(first);
  EXPECT_TRUE(Mapped(Build().Path));
  // After one of two unloads the count is still 1, so the units must keep running. Passing the
  // module to dlsym relies on its being a dlopen handle.
  EXPECT_NE(DefaultInstance(second), nullptr);
  Sysutils::UnloadPackage(second);
  EXPECT_FALSE(Mapped(Build().Path));
  EXPECT_TRUE(Sysutils::LoadedPackages().empty());
  EXPECT_EQ(OwnedByApplication(), before);
  EXPECT_THROW(Sysutils::UnloadPackage(second), Sysutils::EPackageError);
}

TEST_P(PackageBuildTest, RunTimeLoadRegistersNothing) {
  Designintf::TComponentPalette palette;
  System::HMODULE module = Sysutils::LoadPackage(Build().Path);
  // The instance shows that the units have started, while the empty palette and the failed class
  // lookup show that loading does not call their Register procedures. That is left to
  // installation.
  EXPECT_NE(DefaultInstance(module), nullptr);
  EXPECT_TRUE(palette.Pages().empty());
  EXPECT_EQ(Classes::GetClass("TLumaroPrintSys3"), nullptr);
  Sysutils::UnloadPackage(module);
}

TEST_P(PackageBuildTest, PaletteBitmapIsFoundByName) {
  System::HMODULE module = Sysutils::LoadPackage(Build().Path);
  std::vector<std::string> modules;
  // Collecting the matches, instead of stopping at the first, also catches a module listed twice.
  for (const System::TLibModule* m : System::LibModules())
    if (m->Instance == module) modules.emplace_back(m->Name);
  EXPECT_THAT(modules, ElementsAre(Build().Name));

  const System::TResourceEntry* bitmap = System::FindResource(module, "TLUMAROPRINTSYS3", System::RT_BITMAP);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(System::FindResource(module, "tlumaroprintsys3", "bitmap"), bitmap) << "names ignore case";
  // The resource type is part of the key: the same name under another type finds nothing.
  EXPECT_EQ(System::FindResource(module, "TLUMAROPRINTSYS3", System::RT_RCDATA), nullptr);
  // A null module searches without naming one. It must reach the same entry now, and find nothing
  // once the package is unloaded at the end.
  EXPECT_EQ(System::FindResource(nullptr, "TLUMAROPRINTSYS3", System::RT_BITMAP), bitmap);

  // A 24x24 bitmap with a 256-entry colour table and bottom-up rows of 24 bytes.
  std::span<const unsigned char> b(bitmap->Data, bitmap->Size);
  const Designintf::TBitmapInfo info = Designintf::ReadBitmapInfo(b);
  ASSERT_TRUE(info.Valid);
  EXPECT_EQ(info.Width, 24);
  EXPECT_EQ(info.Height, 24);
  EXPECT_EQ(info.BitCount, 8);
  EXPECT_EQ(info.PaletteSize, 256);
  // Builds a little-endian value byte by byte, so neither alignment nor the host's byte order
  // matters. The file size 1654 is 0x676, stored as 76 06 00 00.
  auto u32 = [&](std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
  };
  EXPECT_EQ(u32(2), bitmap->Size) << "file size field";
  EXPECT_EQ(u32(10), 14u + 40u + 256u * 4u) << "pixels follow the colour table";
  EXPECT_EQ(u32(14), 40u) << "BITMAPINFOHEADER";
  EXPECT_EQ(static_cast<std::int32_t>(u32(22)), 24) << "positive height: bottom-up";
  EXPECT_EQ(u32(30), 0u) << "uncompressed";
  // 14 + 40 + 1024 + 576 = 1654 bytes. A width of 24 is a multiple of four, so the rows need no
  // padding.
  EXPECT_EQ(bitmap->Size, 14u + 40u + 1024u + 24u * 24u);

  // The picture itself: light grey ground in the corners, blue at the globe's centre, a white sheet.
  auto pixel = [&](int x, int y) {  // top-down coordinates; RGB
    // Rows are stored bottom-up, hence 23 - y. For pixel(0, 0) the offset is 1078 + 23 * 24 =
    // 1630, the start of the last stored row.
    const unsigned char index = b[u32(10) + static_cast<std::size_t>(23 - y) * 24 + static_cast<std::size_t>(x)];
    // The colour table starts after the 54 header bytes and holds four bytes per colour in the
    // order blue, green, red, reserved, so the result is read backwards to give RGB.
    const std::size_t entry = 54 + index * 4u;
    return std::vector<int>{b[entry + 2], b[entry + 1], b[entry]};
  };
  EXPECT_THAT(pixel(0, 0), ElementsAre(212, 208, 200));
  EXPECT_THAT(pixel(23, 0), ElementsAre(212, 208, 200));
  int sea = 0, land = 0;
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 18; ++x) {
      const std::vector<int> p = pixel(x, y);
      // A pixel counts as sea when blue exceeds red by more than 60 and also exceeds green; land
      // is the same with green. The grey ground (212, 208, 200) and white meet neither test, and
      // no pixel can meet both.
      sea += p[2] > p[0] + 60 && p[2] > p[1];
      land += p[1] > p[0] + 60 && p[1] > p[2];
    }
  EXPECT_GT(sea, 40);
  EXPECT_GT(land, 20);
  EXPECT_THAT(pixel(15, 11), ElementsAre(255, 255, 255));

  Sysutils::UnloadPackage(module);
  EXPECT_EQ(System::FindResource(nullptr, "TLUMAROPRINTSYS3", System::RT_BITMAP), nullptr) << "the module went";
}

TEST_P(PackageBuildTest, InstalledInTheIdeItOffersTheEditorsVerbs) {
  Designintf::TComponentPalette palette;
  Designintf::TDesigner designer;
  // Declared after the palette and the designer it is given, so it is destroyed before them.
  Designintf::TPackageManager packages(palette, designer);
  const int before = OwnedByApplication();

  const Designintf::TInstalledPackage package = packages.Install(Build().Path);
  EXPECT_THAT(package.RegisteredUnits, ElementsAre("LumaroPrintSys3", "LumaroPS3_Editor"));
  ASSERT_EQ(palette.Pages().size(), 1u);
  EXPECT_EQ(palette.Pages()[0].Name, "ExpressPrinting System");
  ASSERT_EQ(palette.Pages()[0].Entries.size(), 1u);
  // Refers into the palette, which Uninstall empties, so it must not be used after that call.
  const Designintf::TPaletteEntry& entry = palette.Pages()[0].Entries[0];
  EXPECT_STREQ(entry.Class->ClassName(), "TLumaroPrintSys3");
  ASSERT_NE(entry.Bitmap, nullptr);
  EXPECT_EQ(entry.BitmapInfo.Width, 24);
  EXPECT_EQ(entry.BitmapInfo.Height, 24);
  EXPECT_EQ(entry.BitmapInfo.BitCount, 8);
  EXPECT_EQ(Classes::GetClass("TLumaroPrintSys3"), entry.Class);

  Classes::TComponent* first = designer.CreateComponent(*entry.Class);
  Classes::TComponent* second = designer.CreateComponent(*entry.Class);
  // The name is the class name without its leading T plus a running number: LumaroPrintSys3
  // followed by 1, then by 2.
  EXPECT_EQ(first->Name(), "LumaroPrintSys31");
  EXPECT_EQ(second->Name(), "LumaroPrintSys32");
  EXPECT_TRUE(first->HasState(Classes::csDesigning));
  designer.SelectByName("lumaroprintsys31");
  EXPECT_EQ(designer.Selection(), first);
  std::vector<std::string> captions;
  for (const Designintf::TMenuItem& item : designer.Verbs()) captions.push_back(item.Caption.str());
  EXPECT_THAT(captions, ElementsAre("Load strings from Ini File...", "Save strings to Ini File..."));

  // The components' class lives in the library, so they have to leave the form before it is
  // unmapped. From here on first and second must not be used.
  packages.Uninstall(package.Module);
  EXPECT_EQ(designer.Form().ComponentCount(), 0);
  EXPECT_EQ(designer.Selection(), nullptr);
  EXPECT_TRUE(palette.Pages().empty());
  EXPECT_EQ(Classes::GetClass("TLumaroPrintSys3"), nullptr);
  EXPECT_FALSE(Mapped(Build().Path));
  EXPECT_EQ(OwnedByApplication(), before);
}

TEST_P(PackageBuildTest, ComponentRegisterAloneLeavesTheDefaultEditor) {
  Designintf::TComponentPalette palette;
  Designintf::TDesigner designer;
  Designintf::TPackageManager packages(palette, designer);
  // Limits registration to the listed units, so the editor unit is loaded but its Register
  // procedure is not run.
  const System::AnsiString only[] = {"LumaroPrintSys3"};
  const Designintf::TInstalledPackage package = packages.Install(Build().Path, only);
  EXPECT_THAT(package.RegisteredUnits, ElementsAre("LumaroPrintSys3"));
  const Designintf::TPaletteEntry* entry = palette.Find("TLumaroPrintSys3");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(palette.Pages().at(0).Name, "ExpressPrinting System");
  EXPECT_EQ(Designintf::FindComponentEditor(*entry->Class), nullptr);

  designer.CreateComponent(*entry->Class);
  // The editor returned by CreateEditor is a temporary that lasts until the end of this statement,
  // so it is inspected in place and no pointer to it is kept.
  EXPECT_NE(dynamic_cast<Designintf::TDefaultEditor*>(designer.CreateEditor().get()), nullptr);
  EXPECT_TRUE(designer.Verbs().empty());
}

// The parameters are pointers, so the suffix is taken from Name. GoogleTest needs suffixes that
// are unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Builds, PackageBuildTest, ::testing::Values(&D7, &D11),
                         [](const auto& param) { return std::string(param.param->Name); });

struct TMismatch {
  const TBuild* Build;
  int HostGeneration;
};

void PrintTo(const TMismatch& m, std::ostream* os) { *os << m.Build->Name << " on host " << m.HostGeneration; }

class GenerationMismatchTest : public PackageTest, public ::testing::WithParamInterface<TMismatch> {};

TEST_P(GenerationMismatchTest, RefusedBeforeAnyUnitStarts) {
  const TBuild& build = *GetParam().Build;
  // The base fixture sets no host, so the mismatching one is chosen here, before the load.
  Sysutils::SetPackageHost(Designintf::IdeHost(GetParam().HostGeneration));
  const int before = OwnedByApplication();
  try {
    Sysutils::LoadPackage(build.Path);
    FAIL() << "a build for generation " << build.Generation << " was loaded";
  } catch (const Sysutils::EPackageError& e) {
    EXPECT_THAT(e.what(), HasSubstr(build.Path));
    // For the generation 11 build on host 7, for example, the message must name vclactnband100.
    EXPECT_THAT(e.what(), HasSubstr("requires package " + std::string(build.OtherGenerationsFirstPackage)));
  }
  EXPECT_EQ(OwnedByApplication(), before) << "Initialize ran";
  EXPECT_FALSE(Mapped(build.Path));
  EXPECT_TRUE(System::LibModules().empty());
}

// Pairs each build with the other one's generation, giving suffixes such as
// LumaroPrintSys3D11OnHost7.
INSTANTIATE_TEST_SUITE_P(Hosts, GenerationMismatchTest, ::testing::Values(TMismatch{&D11, 7}, TMismatch{&D7, 11}),
                         [](const auto& param) {
                           return std::string(param.param.Build->Name) + "OnHost" +
                                  std::to_string(param.param.HostGeneration);
                         });

struct TNotAPackage {
  const char* Name;
  const char* Path;
  // Compared as a substring of the error, so text around it may change freely.
  const char* Complaint;
};

void PrintTo(const TNotAPackage& l, std::ostream* os) { *os << l.Path; }

class NotAPackageTest : public PackageTest, public ::testing::WithParamInterface<TNotAPackage> {};

TEST_P(NotAPackageTest, IsRefusedAndUnmapped) {
  Sysutils::SetPackageHost(Designintf::IdeHost(11));
  try {
    Sysutils::LoadPackage(GetParam().Path);
    FAIL() << GetParam().Path << " was loaded";
  } catch (const Sysutils::EPackageError& e) {
    EXPECT_THAT(e.what(), HasSubstr(std::string("cannot load package \"") + GetParam().Path + "\""));
    EXPECT_THAT(e.what(), HasSubstr(GetParam().Complaint));
  }
  EXPECT_FALSE(Mapped(GetParam().Path));
  EXPECT_TRUE(Sysutils::LoadedPackages().empty());
}

// The message must list just the missing exports: three for the plain library, but only the info
// table for the one that has the other two. The missing file's complaint is the system loader's
// own wording.
INSTANTIATE_TEST_SUITE_P(
    Libraries, NotAPackageTest,
    ::testing::Values(TNotAPackage{"Plain", LUMARO_PLAIN_LIBRARY,
                                   "it is no package: it does not export Initialize, Finalize, @GetPackageInfoTable"},
                      TNotAPackage{"WithoutInfoTable", LUMARO_HALF_PACKAGE,
                                   "it is no package: it does not export @GetPackageInfoTable"},
                      TNotAPackage{"Missing", "/nonexistent/LumaroPrintSys3D11.so", "No such file"}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST_F(PackageTest, UnknownHandleIsRefused) {
  // The address of a local gives a non-null handle that no load returned, so the refusal cannot
  // come from a mere null check.
  int notAPackage = 0;
  EXPECT_THROW(Sysutils::UnloadPackage(&notAPackage), Sysutils::EPackageError);
  EXPECT_THROW(Sysutils::GetPackageInfo(&notAPackage), Sysutils::EPackageError);
  // 9 is neither of the generations used here, 7 and 11, and must raise an error instead of giving
  // an empty host.
  EXPECT_THROW(Designintf::IdeHost(9), Sysutils::EPackageError);
}

}  // namespace
