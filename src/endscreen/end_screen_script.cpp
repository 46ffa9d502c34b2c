// The end screen's script and texts. Every line is built here at compile time from readable
// UTF-8 and stored as code page 437 bytes; at run time the script is plain data.

#include "endscreen/end_screen_script.h"

#include <array>
#include <cstddef>

#include "endscreen/cp437_text.h"

namespace {

using cp437::Cp437Text;
using cp437::Repeat;
using cp437::Spaces;
using cp437::Utf8Literal;

// ---- The people -----------------------------------------------------------------------------
// The founder, the senior staff and the couriers are the same people the title scroller names.

constexpr Utf8Literal kFounder = u8"Grimshard";
// Each name is a Utf8Literal so that it can be a template argument to Cp437 and RosterRow. Four of
// these names appear twice, once in the page 2 name lines and again as operators of page 3 member
// boards, so changing one changes both.
constexpr Utf8Literal kSenior1 = u8"Cinderjack";
constexpr Utf8Literal kSenior2 = u8"Hexmoth";
constexpr Utf8Literal kSenior3 = u8"Quillfire";
constexpr Utf8Literal kCourier1 = u8"Night Ferret";
constexpr Utf8Literal kCourier2 = u8"Carbon Wraith";
constexpr Utf8Literal kCourier3 = u8"Modemancer";
constexpr Utf8Literal kCourier4 = u8"Ironhook";
constexpr Utf8Literal kCourier5 = u8"Phosphor Kid";
constexpr Utf8Literal kCourier6 = u8"Silent Relay";
constexpr Utf8Literal kCourier7 = u8"Twin Striker";
constexpr Utf8Literal kCourier8 = u8"Cryo Leech";

// These names are laid out on page 4 by kVgaCoordinatorLine, kVgaLine1 and kVgaLine2.
constexpr Utf8Literal kVgaCoordinator = u8"Chroma";
constexpr Utf8Literal kVgaArtist1 = u8"Cobalt Eye";
constexpr Utf8Literal kVgaArtist2 = u8"Dithra";
constexpr Utf8Literal kVgaArtist3 = u8"Vermilion";
constexpr Utf8Literal kVgaArtist4 = u8"Indigo";
constexpr Utf8Literal kVgaArtist5 = u8"Palette Poltergeist";
constexpr Utf8Literal kVgaArtist6 = u8"Dot Matrix";

// These names are used only in kCredits on page 5.
constexpr Utf8Literal kCoder1 = u8"Bitrot";
constexpr Utf8Literal kCoder2 = u8"Jmp Far";

// ---- Line forms -----------------------------------------------------------------------------

// 5 spaces, four ─, 61 ═, four ─: 74 columns.
constexpr auto kRule = Spaces<5>() + Repeat<4, u8"─">() + Repeat<61, u8"═">() + Repeat<4, u8"─">();
// The width is 5 + 4 + 61 + 4 = 74, the same as every HeadingLine, so the rules above and below a
// heading span the same columns.
static_assert(kRule.size() == 74);

// 5 spaces, ≡, p spaces, ►, i spaces, the heading, i spaces, ◄, q spaces, ≡: 74 columns.
template <Utf8Literal heading, std::size_t p, std::size_t i, std::size_t q>
consteval auto HeadingLine() {
    // The width is 9 + p + q + 2i plus the heading's glyph count. For the founder heading, 13
    // glyphs with p = q = 24 and i = 2 give 9 + 48 + 4 + 13 = 74. New heading text needs p, q or i
    // changed to match.
    auto line = Spaces<5>() + Cp437<u8"≡"> + Spaces<p>() + Cp437<u8"►"> + Spaces<i>() +
                Cp437<heading> + Spaces<i>() + Cp437<u8"◄"> + Spaces<q>() + Cp437<u8"≡">;
    // Padding that does not add up stops the build at that heading.
    static_assert(line.size() == 74, "a heading line spans 74 columns");
    return line;
}

// The board's name framed by rules and ≡, centred under the logo: 65 columns.
template <Utf8Literal name>
consteval auto BoardNameLine() {
    // Spaces count as glyphs. The line is 14 + 6 + 3 + 33 + 3 + 6 = 65 columns, the width of
    // kSubtitle. The spaced-out board name is 5 + 3 + 9 + 3 + 13 = 33 glyphs.
    static_assert(Cp437<name>.size() == 33, "the board-name line holds a 33-character name");
    return Spaces<14>() + Repeat<6, u8"─">() + Cp437<u8"≡  "> + Cp437<name> + Cp437<u8"  ≡"> +
           Repeat<6, u8"─">();
}

// Text followed by dots to the end of a field of the given width; at least one dot, so
// neighbouring fields never run together.
template <std::size_t width, std::size_t N>
consteval Cp437Text<width> DottedField(const Cp437Text<N>& text) {
    // If N equalled width, the field would get no dots. If N exceeded width, the unsigned width -
    // N would wrap round.
    static_assert(N < width, "the text leaves no room for a dot in its field");
    // A 19-glyph name in a 24-column field gets 5 dots. The result is always Cp437Text<width>,
    // whatever N is.
    return text + Repeat<width - N, u8".">();
}

// Builds the digits by division: 716 gives 716 / 100 = 7, 716 / 10 % 10 = 1 and 716 % 10 = 6.
template <unsigned areaCode>
consteval Cp437Text<3> AreaCode() {
    // A value below 100 would print a leading 0. A value above 999 would put a non-digit in the
    // first place: 1000 gives '0' + 10.
    static_assert(areaCode >= 100 && areaCode <= 999, "area codes have three digits");
    Cp437Text<3> digits;
    digits.bytes = {static_cast<char>('0' + areaCode / 100),
                    static_cast<char>('0' + areaCode / 10 % 10),
                    static_cast<char>('0' + areaCode % 10)};
    return digits;
}

// 8 spaces, the board (and its tag) in a dotted 24-column field, its operator in a dotted
// 26-column field, "[", the area code, "]" and the number, which is never shown: 71 columns.
template <Utf8Literal board, Utf8Literal tag, Utf8Literal sysop, unsigned areaCode>
consteval auto RosterRow() {
    // The joined and plain names differ in length and so in type. The immediately called lambda
    // lets if constexpr keep one branch, and the lambda's return type follows that branch.
    constexpr auto kNameAndTag = [] {
        // An empty tag adds neither the tag nor the joining dot.
        if constexpr (Cp437<tag>.size() == 0) {
            return Cp437<board>;
        } else {
            // The first member board gives 13 + 1 + 5 = 19 glyphs, which leaves 5 dots in its
            // field.
            return Cp437<board> + Cp437<u8"."> + Cp437<tag>;
        }
    }();
    // Every row is 8 + 24 + 26 + 1 + 3 + 9 = 71 columns, so all rows share one type.
    return Spaces<8>() + DottedField<24>(kNameAndTag) + DottedField<26>(Cp437<sysop>) +
           Cp437<u8"["> + AreaCode<areaCode>() + Cp437<u8"]XXX-XXXX">;
}

// Separators of the name lines.
constexpr auto kBullet = Cp437<u8"  ∙  ">;
// kBullet and kDot take 5 columns, kDotWide 6, and the two narrow forms 3. A line's width depends
// on which separator each gap uses.
constexpr auto kDot = Cp437<u8"  ·  ">;
constexpr auto kDotWide = Cp437<u8"  ·   ">;
constexpr auto kBulletNarrow = Cp437<u8" ∙ ">;
constexpr auto kDotNarrow = Cp437<u8" · ">;

// ---- Page 1: logo and board -----------------------------------------------------------------

constexpr std::array kLogo = {
    Cp437<u8"                                                                              ">,
    Cp437<u8"    ████▌     █████  ███████████ ▐███▌         ████████████   █████    █████  ">,
    Cp437<u8"    █████░   █████░░▐██████████▌░████░░      ▐█████████████▌   █████  █████░░ ">,
    Cp437<u8"    ▐████░   ████░░ ▐███▌░░░░░░░░████░       ▐███▌░░░░░▐███▌░  ██████████░░░  ">,
    Cp437<u8"     ████░  ████▌░  ████░░      ▐███▌░       ████░░    ████░░   ████████░░    ">,
    Cp437<u8"     ████▌ █████░░  █████████   ▐███▌░       ████░     ████░     ██████░░     ">,
    Cp437<u8"     ▐███▌▐████░░  ▐████████▌░  ████░░      ▐███▌░    ▐███▌░     ██████░      ">,
    Cp437<u8"      ▓▓▓▓▓▓▓▓░░   ▒▓▓▓▒░░░░░░  ▓▓▓▓░       ▒▓▓▓▒░    ▒▓▓▓▒░   ▓▓▓▓▓▓▓▓░      ">,
    Cp437<u8"      ▓▓▓▓▓▓▓░░    ▓▓▓▓░░      ▒▓▓▓▒░       ▓▓▓▓░░    ▓▓▓▓░░  ▓▓▓▓▓▓▓▓▓▓      ">,
    Cp437<u8"      ░▒▒▒▒▒░░     ▒▒▒▒▒▒▒▒▒▒▒ ░▒▒▒▒▒▒▒▒▒▒░ ▒▒▒▒▒▒▒▒▒▒▒▒▒▒░  ▒▒▒▒▒░░▒▒▒▒▒     ">,
    Cp437<u8"       ▒▒▒▒░░     ░▒▒▒▒▒▒▒▒▒▒░░▒▒▒▒▒▒▒▒▒▒▒░░░▒▒▒▒▒▒▒▒▒▒▒░░░ ▒▒▒▒▒░░  ▒▒▒▒▒    ">,
    Cp437<u8"        ░░░░       ░░░░░░░░░░░░ ░░░░░░░░░░░  ░░░░░░░░░░░░░   ░░░░░    ░░░░░   ">,
    Cp437<u8"                                                                              ">,
    Cp437<u8"     ■ ░▒▓▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▓▒░ ■     ">,
};

// The width is 29 + 4 + 28 + 4 = 65 columns, matching kBoardName.
constexpr auto kSubtitle = Spaces<29>() + Repeat<4, u8"─">() +
                           Cp437<u8"≡  C  O  U  R  i  E  R  S  ≡"> + Repeat<4, u8"─">();
static_assert(kSubtitle.size() == 65);

constexpr auto kBoardName = BoardNameLine<u8"T H E   A S H E N   F O U N D R Y">();

// ---- Page 2: the roster ---------------------------------------------------------------------

constexpr auto kFounderHeading = HeadingLine<u8"F O U N D E R", 24, 2, 24>();
constexpr auto kFounderLine = Spaces<35>() + Cp437<kFounder>;

constexpr auto kSeniorHeading = HeadingLine<u8"S E N i O R   S T Æ F F", 17, 4, 17>();
// Each name line's leading spaces are fixed by hand. Here 21 + 10 + 5 + 7 + 5 + 9 = 57 columns, so
// a longer name widens the line to the right without moving its start.
constexpr auto kSeniorLine =
    Spaces<21>() + Cp437<kSenior1> + kBullet + Cp437<kSenior2> + kBullet + Cp437<kSenior3>;

// 29 glyphs with p = q = 16 and i = 2 give 9 + 32 + 4 + 29 = 74.
constexpr auto kCourierHeading = HeadingLine<u8"C O U R I E R I N G   T E Æ M", 16, 2, 16>();
// The width is 11 + 12 + 5 + 13 + 5 + 10 + 5 + 8 = 69 columns. The last gap is kDot rather than
// kBullet.
constexpr auto kCourierLine1 = Spaces<11>() + Cp437<kCourier1> + kBullet + Cp437<kCourier2> +
                               kBullet + Cp437<kCourier3> + kDot + Cp437<kCourier4>;
// The width is 9 + 12 + 5 + 12 + 5 + 12 + 5 + 10 = 70 columns.
constexpr auto kCourierLine2 = Spaces<9>() + Cp437<kCourier5> + kBullet + Cp437<kCourier6> +
                               kBullet + Cp437<kCourier7> + kBullet + Cp437<kCourier8>;

// ---- Page 3: member boards and distribution sites -------------------------------------------

constexpr auto kBoardsHeading = HeadingLine<u8"M E M B E R   B O Æ R D S", 17, 2, 19>();
// std::array deduces one element type from its initialisers, so every RosterRow must be
// Cp437Text<71>. A row of any other width would not compile.
constexpr std::array kMemberBoards = {
    RosterRow<u8"Ashen Foundry", u8"[whq]", kFounder, 716>(),
    RosterRow<u8"Static Sea", u8"[courierhq]", kCourier1, 305>(),
    RosterRow<u8"Blackwater Depot", u8"", kSenior2, 614>(),
    RosterRow<u8"Northern Vault", u8"]I[", kSenior1, 403>(),
};

// 23 glyphs with p = 17, q = 19 and i = 3 give 9 + 36 + 6 + 23 = 74.
constexpr auto kDistroHeading = HeadingLine<u8"D i S T R O   S i T E S", 17, 3, 19>();
// Every site has an empty tag, so each board name goes straight into its 24-column field.
constexpr std::array kDistroSites = {
    RosterRow<u8"Midnight Tollbooth", u8"", u8"Lockjaw", 201>(),
    RosterRow<u8"Lunar Archive", u8"", u8"Sable Fox", 818>(),
    RosterRow<u8"The Grey Lodge", u8"", u8"Halogen", 519>(),
    RosterRow<u8"Rust Belt Express", u8"", u8"Deadbolt", 412>(),
    RosterRow<u8"Phantom Exchange", u8"", u8"Blue Mantis", 702>(),
    RosterRow<u8"Copper Coast", u8"", u8"Mister Sulfur", 520>(),
    RosterRow<u8"Neon Catacombs", u8"", u8"Krait", 312>(),
    RosterRow<u8"The Outer Rim", u8"", u8"Voltaic", 916>(),
    RosterRow<u8"Glass Cathedral", u8"", u8"Rook", 617>(),
    RosterRow<u8"Frostline", u8"", u8"Gravedigger", 907>(),
};

// ---- Page 4: VGA division, greetings, recruiting --------------------------------------------

constexpr auto kVgaHeading = HeadingLine<u8"V E L O X   V G A   D I V I S I O N", 14, 2, 12>();
// The width is 30 + 14 + 6 = 50 columns. The label brings its own two trailing spaces.
constexpr auto kVgaCoordinatorLine =
    Spaces<30>() + Cp437<u8"COORDINATOR:  "> + Cp437<kVgaCoordinator>;
// The first gap is kDotWide, one column wider than the kDot gaps after it: 16 + 10 + 6 + 6 + 5 + 9
// + 5 + 6 = 63 columns.
constexpr auto kVgaLine1 = Spaces<16>() + Cp437<kVgaArtist1> + kDotWide + Cp437<kVgaArtist2> +
                           kDot + Cp437<kVgaArtist3> + kDot + Cp437<kVgaArtist4>;
// The width is 22 + 19 + 5 + 10 = 56 columns.
constexpr auto kVgaLine2 = Spaces<22>() + Cp437<kVgaArtist5> + kDot + Cp437<kVgaArtist6>;

// 11 glyphs with p = 24, q = 26 and i = 2 give 9 + 50 + 4 + 11 = 74.
constexpr auto kGreetsHeading = HeadingLine<u8"G R E E T S", 24, 2, 26>();
// Narrow bullets and narrow dots alternate irregularly: 7 + 11 + 3 + 10 + 3 + 9 + 3 + 9 + 3 + 5 +
// 3 + 5 = 71 columns.
constexpr auto kGreetedGroups = Spaces<7>() + Cp437<u8"Ninth Anvil"> + kBulletNarrow +
                                Cp437<u8"Glasshouse"> + kDotNarrow + Cp437<u8"Tidewater"> +
                                kBulletNarrow + Cp437<u8"Kilnworks"> + kBulletNarrow +
                                Cp437<u8"Orbis"> + kDotNarrow + Cp437<u8"Velum">;
constexpr auto kBoardNetwork = Spaces<28>() + Cp437<u8"Halfmoon Courier Net">;
// The line is 28 leading spaces followed by a 20-glyph name.
static_assert(kBoardNetwork.size() == 28 + 20);

// The recruiting lines carry their six leading spaces inside the literal rather than through
// Spaces.
constexpr auto kRecruit1 =
    Cp437<u8"      We're always looking for reliable couriers, coders, and vga artists.">;
constexpr auto kRecruit2 =
    Cp437<u8"      If any of you are interested in applying for any position within our">;
constexpr auto kRecruit3 =
    Cp437<u8"      group, apply to any VELOX member board and leave email to a member.">;

// ---- Page 5: after the clear ----------------------------------------------------------------

constexpr auto kGreetsGoOutTo = Spaces<31>() + Cp437<u8"Greets Go Out To">;
// The width is 22 + 13 + 3 + 7 + 3 + 8 = 56 columns.
constexpr auto kGreetedPersons = Spaces<22>() + Cp437<u8"Ghost of Baud"> + kDotNarrow +
                                 Cp437<u8"Tinfoil"> + kDotNarrow + Cp437<u8"Wickwire">;
// The width is 19 + 19 + 6 + 5 + 7 + 3 = 59 columns: the two coder names, framed by fixed text.
constexpr auto kCredits = Spaces<19>() + Cp437<u8"-= Loader Coded By "> + Cp437<kCoder1> +
                          Cp437<u8" and "> + Cp437<kCoder2> + Cp437<u8" =-">;

// ---- Steps ----------------------------------------------------------------------------------

constexpr EndStep Colour(unsigned char a, unsigned char b) {
    // A Colour step keeps its two numbers as given, with an empty text view.
    return {EndStepKind::Colour, a, b, {}};
}

// Takes only texts with static storage: the step keeps a view of the bytes.
template <std::size_t N>
constexpr EndStep Line(const Cp437Text<N>& text) {
    // The view points at text's own bytes, so the text must outlive the script. Each call in
    // kScript passes a namespace-scope constant.
    return {EndStepKind::Line, 0, 0, text.view()};
}

// Each colour step passes its two numbers straight into the step. The script sets one before each
// group of lines, and kNormal is its final step.
constexpr EndStep kBlue = Colour(34, 1);
constexpr EndStep kYellow = Colour(33, 1);
constexpr EndStep kGreen = Colour(32, 1);
constexpr EndStep kNormal = Colour(2, 0);
// A Line step with an empty view gives one blank line. These pad each page to its line count.
constexpr EndStep kEmpty = {EndStepKind::Line, 0, 0, {}};
// Closes each of the first four pages.
constexpr EndStep kPause = {EndStepKind::Pause, 0, 0, {}};
// Used once, as the first step of page 5.
constexpr EndStep kClear = {EndStepKind::Clear, 0, 0, {}};

// clang-format off
constexpr std::array kScript = {
    // Page 1, lines 1 to 23.
    kBlue,
    Line(kLogo[0]), Line(kLogo[1]), Line(kLogo[2]), Line(kLogo[3]), Line(kLogo[4]),
    Line(kLogo[5]), Line(kLogo[6]), Line(kLogo[7]), Line(kLogo[8]), Line(kLogo[9]),
    Line(kLogo[10]), Line(kLogo[11]), Line(kLogo[12]), Line(kLogo[13]),
    Line(kSubtitle),
    kEmpty, kEmpty, kEmpty,
    kYellow,
    Line(kBoardName),
    kEmpty, kEmpty, kEmpty, kEmpty,
    kPause,

    // Page 2, lines 24 to 47.
    kBlue,
    Line(kRule), Line(kFounderHeading), Line(kRule),
    kYellow,
    kEmpty,
    Line(kFounderLine),
    kEmpty,
    kBlue,
    Line(kRule), Line(kSeniorHeading), Line(kRule),
    kYellow,
    kEmpty,
    Line(kSeniorLine),
    kEmpty,
    kBlue,
    Line(kRule), Line(kCourierHeading), Line(kRule),
    kYellow,
    kEmpty,
    Line(kCourierLine1),
    Line(kCourierLine2),
    kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
    kPause,

    // Page 3, lines 48 to 71.
    kBlue,
    Line(kRule), Line(kBoardsHeading), Line(kRule),
    kYellow,
    kEmpty,
    Line(kMemberBoards[0]), Line(kMemberBoards[1]), Line(kMemberBoards[2]), Line(kMemberBoards[3]),
    kEmpty,
    kBlue,
    Line(kRule), Line(kDistroHeading), Line(kRule),
    kYellow,
    kEmpty,
    Line(kDistroSites[0]), Line(kDistroSites[1]), Line(kDistroSites[2]), Line(kDistroSites[3]),
    Line(kDistroSites[4]), Line(kDistroSites[5]), Line(kDistroSites[6]), Line(kDistroSites[7]),
    Line(kDistroSites[8]), Line(kDistroSites[9]),
    kEmpty,
    kPause,

    // Page 4, lines 72 to 97; its first two lines scroll away.
    kEmpty, kEmpty,
    kBlue,
    Line(kRule), Line(kVgaHeading), Line(kRule),
    kYellow,
    kEmpty,
    Line(kVgaCoordinatorLine),
    kEmpty,
    Line(kVgaLine1),
    Line(kVgaLine2),
    kEmpty,
    kBlue,
    Line(kRule), Line(kGreetsHeading), Line(kRule),
    kYellow,
    kEmpty,
    Line(kGreetedGroups),
    kEmpty,
    Line(kBoardNetwork),
    kEmpty,
    kBlue,
    Line(kRule),
    kYellow,
    kEmpty,
    Line(kRecruit1), Line(kRecruit2), Line(kRecruit3),
    kEmpty,
    kBlue,
    Line(kRule),
    kPause,

    // Page 5, lines 98 to 104, on a cleared screen.
    kClear,
    kEmpty,
    kYellow,
    Line(kGreetsGoOutTo),
    Line(kGreetedPersons),
    kGreen,
    kEmpty, kEmpty,
    Line(kCredits),
    kEmpty,
    kNormal,
};
// clang-format on

}  // namespace

// constinit forces constant initialisation, so code in other translation units can read the script
// during its own static initialisation. The span covers all of kScript, whose views point into the
// constants above, all of them with static storage.
constinit const std::span<const EndStep> EndScreenScript{kScript};
