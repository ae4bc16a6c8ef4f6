// Every message the Orvane front end gives, in one table. Placeholders are "{}" (a text or a
// decimal number), "{:02X}" and "{:04X}" (upper-case hexadecimal with that many digits).
// A message that names a source line keeps the line beside its text (orvane::Message); the
// text itself never holds it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace orvane::msg {

// Lexer.
inline constexpr std::string_view kUnknownCharacter = "unknown character '{}'";
inline constexpr std::string_view kStringNotClosed =
    "the string \"{}\" is not closed: end it with '\"' on the same line";
inline constexpr std::string_view kNumberRange = "number {} is larger than 65535";

// Expressions.
inline constexpr std::string_view kNotDeclared =
    "variable '{}' is not declared (use 'var {}' first)";
inline constexpr std::string_view kExpectedFieldName = "expected field name after '.'";
inline constexpr std::string_view kUnknownField = "unknown field '{}' on struct-array '{}'";
inline constexpr std::string_view kStrToInt =
    "str_to_int takes a whole number from -32768 to 32767 written in quotes; read a string "
    "variable with val()";
inline constexpr std::string_view kDimensionMismatch =
    "array '{}' indexed with {} dimensions but declared with {}";

// Statement dispatch, assignments and declarations. Texts handed to the parser's reject routine
// name the statement's line.
inline constexpr std::string_view kUnexpected = "unexpected {}";
// A keyword where a declaration names its variable; the later lines that use the word as that
// variable are not told again.
inline constexpr std::string_view kWordOfLanguage =
    "'{}' is a word of the language: it cannot name a variable";
inline constexpr std::string_view kWordOfLanguageConst =
    "'{}' is a word of the language: it cannot name a constant";
inline constexpr std::string_view kWordOfLanguageSub =
    "'{}' is a word of the language: it cannot name a subroutine";
inline constexpr std::string_view kWordOfLanguageFn =
    "'{}' is a word of the language: it cannot name a function";
inline constexpr std::string_view kRejectExpectedFieldName = "expected field name after '.'";
inline constexpr std::string_view kStructVarNeedsArray =
    "struct-typed var '{}' must be initialized with 'array(N)'";
inline constexpr std::string_view kExplicitVar =
    "'explicit' mode: 'var {}' has no type \u2014 use 'var {}: int|word|float|string'";
inline constexpr std::string_view kArrayDimNotConst =
    "array dimension must be a compile-time constant";
inline constexpr std::string_view kExpectedTypeName = "expected type name after 'type'";
inline constexpr std::string_view kTypeExpectedFieldName =
    "type '{}': expected field name after 'var'";
inline constexpr std::string_view kTypeFieldNeedsAnnotation =
    "type '{}': field '{}' must have ':int' or ':word' annotation";
inline constexpr std::string_view kTypeFieldUnsupported =
    "type '{}': field '{}' has unsupported type {} \u2014 supported: int, word, float";
inline constexpr std::string_view kExpectedVarAfterInc = "expected variable name after 'inc'";
inline constexpr std::string_view kExpectedVarAfterDec = "expected variable name after 'dec'";

// Includes. The first goes to the error output; the others are compile messages.
inline constexpr std::string_view kIncludeStderr = "include '{}': {}";
inline constexpr std::string_view kIncludeFailed = "include '{}': {}";
inline constexpr std::string_view kIncludeCycle =
    "include '{}' is already being included (include cycle)";
inline constexpr std::string_view kIncludeTooDeep =
    "include '{}': includes nested more than {} levels deep";
inline constexpr std::string_view kIncludeTooMany =
    "include '{}': more than {} included files in one program";

// Limits that keep hostile input from exhausting the stack.
inline constexpr std::string_view kExprTooDeep = "expression nested more than {} levels deep";
inline constexpr std::string_view kExprTooLarge = "expression has more than {} parts";
inline constexpr std::string_view kBlocksTooDeep = "blocks nested more than {} levels deep";

// Control flow and procedures.
inline constexpr std::string_view kLoopCount = "{}: the count must be a number from 1 to 255";
inline constexpr std::string_view kLoopVarNotDeclared =
    "loop variable '{}' is not declared (use 'var {}' first)";
inline constexpr std::string_view kForVarNotDeclared =
    "for-loop variable '{}' is not declared (use 'var {}' first)";
inline constexpr std::string_view kExplicitParam =
    "'explicit' mode: parameter '{}' has no type \u2014 use '{}: int|word|float|string'";
// A block still open at the end of the file, named at the line that opened it, with the word
// that closes it.
inline constexpr std::string_view kBlockNotClosed =
    "'{}' is never closed: finish its block with '{}'";
inline constexpr std::string_view kEndIfOpensIf =
    "'end if' closes the block and then opens a new 'if' that is never closed: write "
    "'end' alone";
// A part of a statement that is not written (keyword, part).
inline constexpr std::string_view kValueMissing = "{}: the {} is missing";
// An operator with nothing after it before the line ends.
inline constexpr std::string_view kLineEndsInExpression =
    "the line ends after {}: a value is missing";

// Screen, graphics, sprite and sound statements.
inline constexpr std::string_view kSprdefIdNotConst = "sprdef: id must be a constant";
inline constexpr std::string_view kChardefIdNotConst = "chardef: id must be a constant";
inline constexpr std::string_view kSprdefBytesNotConst = "sprdef: byte values must be constants";
inline constexpr std::string_view kChardefBytesNotConst = "chardef: byte values must be constants";
inline constexpr std::string_view kCharsetNotConst = "charset: address must be a constant";
inline constexpr std::string_view kSidExpected = "sid: expected 'volume N' or 'stop'";
inline constexpr std::string_view kScrollRowRight = "scroll row currently supports only 'left'";
inline constexpr std::string_view kMapExpectedWord = "expected map load/draw/set/color, got {}";
inline constexpr std::string_view kKoalaExpectedWord = "expected koala load/show/hide, got {}";

// File, data, memory and interrupt statements.
inline constexpr std::string_view kIncbinNeedsName = "incbin expects a quoted filename";
inline constexpr std::string_view kIncbinAddress = "incbin: address must be a 16-bit constant";
inline constexpr std::string_view kIncbinCannotRead = "incbin: cannot read '{}': {}";
inline constexpr std::string_view kLoadSidNeedsName = "load sid: expected a filename string";
inline constexpr std::string_view kMapLoadNeedsName = "map load expects a filename, got {}";
inline constexpr std::string_view kKoalaLoadNeedsName = "koala load expects a filename, got {}";

// Data files read by the compiler.
inline constexpr std::string_view kMapCannotRead = "map load: cannot read '{}': {}";
inline constexpr std::string_view kMapUnknownFormat =
    "map load: '{}' is neither NQMP nor a Quorvel map binary";
inline constexpr std::string_view kMapVersion = "map load: '{}' uses unsupported NQMP version {}";
inline constexpr std::string_view kMapFlags = "map load: '{}' contains unsupported flags ${:02X}";
inline constexpr std::string_view kMapDimensions =
    "map load: '{}' dimensions must be 1-255 (got {}x{})";
inline constexpr std::string_view kMapLength =
    "map load: '{}' has {} bytes, expected {} for {}x{}{}";
inline constexpr std::string_view kMapWithColors = " with colors";
inline constexpr std::string_view kKoalaCannotRead = "koala load: cannot read '{}': {}";
inline constexpr std::string_view kKoalaLoadAddress =
    "koala load: '{}' has load address ${:04X}, expected $6000";
inline constexpr std::string_view kKoalaLength =
    "koala load: '{}' has {} bytes, expected 10001 (raw) or 10003 (with load address)";
inline constexpr std::string_view kSidCannotRead = "load sid: cannot read '{}': {}";
inline constexpr std::string_view kSidInvalid = "load sid: '{}' is not a valid PSID/RSID file";
inline constexpr std::string_view kSidOffset = "load sid: '{}' data offset beyond file end";
inline constexpr std::string_view kSidTruncated = "load sid: '{}' truncated data section";

// A message with its line, as printed (orvane::to_text).
inline constexpr std::string_view kAtLine = "line {}: {}";

// Code generator.
inline constexpr std::string_view kNotCompiledYet = "{} is not compiled yet";
inline constexpr std::string_view kNotAvailableYet = "{} is not available yet";
inline constexpr std::string_view kBranchOutOfRange = "branch target out of range";
inline constexpr std::string_view kZeroPageFull = "zero page is full: no room for {}";
inline constexpr std::string_view kVariableSlot = "variable '{}'";
inline constexpr std::string_view kParameterSlot = "parameter '{}'";
inline constexpr std::string_view kOutOfTemporaries =
    "expression too complex: out of zero-page temporaries";
inline constexpr std::string_view kUndefinedSubroutine = "Undefined subroutine: {}";
inline constexpr std::string_view kUndefinedLabel = "Undefined label: {}";
inline constexpr std::string_view kOnErrUndefinedLabel = "onerr goto: Undefined label: {}";
inline constexpr std::string_view kMouseNotScanned =
    "mouse position read here needs mouse_x in an assignment, print or condition of the program";
inline constexpr std::string_view kStrNNotScanned =
    "str$ here needs str$ in an assignment, print or condition of the program";
inline constexpr std::string_view kScrollRowNotConst =
    "scroll row: row must be a compile-time constant 0-24";
inline constexpr std::string_view kProgramTooLarge =
    "program too large: it ends at ${:04X}, beyond $FFFF";
inline constexpr std::string_view kCodeIntoBasicRom =
    "program too large: its code ends at ${:04X}, past $9FFF into BASIC ROM";
inline constexpr std::string_view kFixedTimesWord =
    "a fixed-point value times a word-sized integer does not fit 8.8 fixed point";
inline constexpr std::string_view kFixedDivision =
    "division by a fixed-point value is not supported";
inline constexpr std::string_view kStringCompare =
    "strings cannot be compared with {}: compare their characters, as in s[0] == 65";
inline constexpr std::string_view kFloatConstantRange = "float value {} is outside 0-255.99";
inline constexpr std::string_view kWordIntoFloat = "a word value does not fit a float (0-255.99)";
inline constexpr std::string_view kTypeConflict =
    "'{}' is declared as {} here and as {} on line {}";
inline constexpr std::string_view kForFromAboveTo =
    "for-loop: from ({}) > to ({}) with default step +1 loops 0 times \u2014 use 'step -1' to "
    "count down";
inline constexpr std::string_view kForByteBound =
    "for-loop: {} does not fit the byte variable '{}' (0-255) \u2014 declare it 'var {}: word'";
inline constexpr std::string_view kForStepZero =
    "for-loop: step 0 never reaches the limit \u2014 use 'loop' for a loop without end";
inline constexpr std::string_view kRasterLinePast255 =
    "{}: raster line {} is past 255: only lines 0-255 can be chosen";
inline constexpr std::string_view kBreakOutsideLoop = "break outside a loop";
inline constexpr std::string_view kContinueOutsideLoop = "continue outside a loop";
inline constexpr std::string_view kRecursion =
    "'{}' calls itself (directly or through other subroutines): its parameters are fixed "
    "zero-page bytes, so recursion is not supported";
inline constexpr std::string_view kLoopCounterSlot = "a loop counter";
inline constexpr std::string_view kForLoopSlot = "the for-loop limit and step";
inline constexpr std::string_view kSelectSlot = "a select value";
inline constexpr std::string_view kErrorVectorSlot = "the saved error vector";
inline constexpr std::string_view kArrayPastIo =
    "array '{}' ends at ${:04X}, past $CFFF into the I/O area";
inline constexpr std::string_view kArrayWraps = "array '{}' runs past $FFFF";
inline constexpr std::string_view kStringValue =
    "a string variable takes a string literal or another string variable";
inline constexpr std::string_view kNotAnArray =
    "'{}' is not an array or a string: it has no elements";
inline constexpr std::string_view kAssignToArray =
    "'{}' is an array: assign to its elements, as in {}[0] = value";
// Data items are written without a sign, so the range named is the one a user can write.
inline constexpr std::string_view kDataItem = "data: item {} is not a number from 0 to 255";
inline constexpr std::string_view kMoreMessages = "{} more messages not shown";
inline constexpr std::string_view kFileNameChar =
    "{}: the file name \"{}\" holds a character that has no PETSCII form";
inline constexpr std::string_view kFileNameTooLong =
    "{}: the file name is {} characters long; the drive takes at most 255";
inline constexpr std::string_view kSaveNeedsRange =
    "save: give the start address and the length, as in save \"name\", $C000, 4096";
inline constexpr std::string_view kMapNeedsLoad = "{}: no map load comes before it";
inline constexpr std::string_view kMapNoColors =
    "map set color: the map loaded before it has no colours";
inline constexpr std::string_view kKoalaShowNeedsLoad = "koala show requires koala load";
inline constexpr std::string_view kKoalaWithSid =
    "koala load cannot be combined with load sid in one program";
inline constexpr std::string_view kGraphicsOverProgram =
    "the program ends at ${:04X}, inside {} (${:04X}-${:04X}) that its graphics statements clear "
    "or draw on: that part of the program would be erased at run time";
inline constexpr std::string_view kChardefOverProgram =
    "chardef {}: its bytes at ${:04X}-${:04X} lie inside the program, which ends at ${:04X}: "
    "they would overwrite it at run time (name a free area with charset)";
inline constexpr std::string_view kKoalaCodeTooLong =
    "koala load requires generated code and helpers to end below $2000 (ended at ${:04X})";
inline constexpr std::string_view kIncbinOverlaps =
    "incbin '{}': target ${:04X} overlaps generated data ending at ${:04X}";
inline constexpr std::string_view kSidOverlaps =
    "load sid: SID load address ${:04X} overlaps generated code ending at ${:04X}; SID data NOT "
    "embedded";

// Interrupts, sprites and sound.
inline constexpr std::string_view kHandlerSubShared =
    "'{}' runs inside an interrupt handler and is also called outside it: a SUB is not "
    "re-entrant, so give the handler its own SUB";
inline constexpr std::string_view kSpriteIdNotConst = "{}: id must be a compile-time constant 0-7";
inline constexpr std::string_view kSpriteIdRange = "{}: id must be 0-7";
inline constexpr std::string_view kSprdefNotVisible =
    "sprdef {}: the image at ${:04X} is not visible to the video chip, which sees RAM only at "
    "$0000-$0FFF and $2000-$3FFF in bank 0: the sprite would show garbage";
inline constexpr std::string_view kSoundChannelNotConst =
    "sound: channel must be a constant 0, 1, or 2";
inline constexpr std::string_view kSoundChannelRange = "sound: channel must be 0, 1, or 2";
inline constexpr std::string_view kMusicWithoutTune =
    "music play: the program has no tune: add load sid \"file.sid\" to it";

// One placeholder value.
using Arg = std::variant<std::string_view, std::int64_t>;

// Fills the placeholders of `pattern` in order. Missing values leave the placeholder empty;
// surplus values are ignored.
std::string format(std::string_view pattern, std::initializer_list<Arg> args);

}  // namespace orvane::msg
