#include "host/reference/step_ranges.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "oracle/path_model.h"
#include "oracle/text_model.h"

namespace {

const std::array<const char*, 3> axisNames{"R/L", "F/B", "U/D"};
constexpr double twoTo63 = 9223372036854775808.0;

// Why an axis has the range it has.
enum class Cause {
  asExpected,
  noNumber,      // zero: the text holds no number
  infinite,      // zero
  notANumber,    // zero
  zeroRatio,     // zero
  belowOne,      // zero: the product lies between -1 and 1
  beyond64Bits,  // zero: the product's magnitude is 2^63 or more
  lowBitsZero,   // zero: the truncated product's low 32 bits are 0
  limited,       // the range lies outside the window; the generator limits it
  lowBits,       // the truncated product does not fit 32 bits; its low 32 bits are the range
};

struct Axis {
  std::size_t index = 0;
  std::string text;
  std::string number;  // the part of the text read as the number
  double product = 0;
  std::int64_t truncated = 0;  // the product truncated toward zero, when below 2^63
  std::int32_t range = 0;      // as converted, before the window
  Cause cause = Cause::asExpected;
};

std::string numberText(double value) {
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

// A whole number in full, others as the shortest text that reads back as the same double.
std::string productText(const Axis& axis) {
  return std::fabs(axis.product) < twoTo63 && axis.product == std::trunc(axis.product)
             ? std::to_string(axis.truncated)
             : numberText(axis.product);
}

Axis axisOf(std::size_t index, const std::string& text, double referenceLength) {
  Axis axis;
  axis.index = index;
  axis.text = text;
  const oracle::AcceptedRatio accepted = oracle::acceptedRatio(text);
  const oracle::RatioForm form = accepted.form;
  axis.number = accepted.number;
  const double ratio = oracle::ratioText(text);
  const volatile double product = ratio * referenceLength;  // a double, as the plug-in has it
  axis.product = product;
  axis.range = oracle::truncatedRange(axis.product);
  const bool fitsInt64 = std::fabs(axis.product) < twoTo63;
  if (fitsInt64) axis.truncated = static_cast<std::int64_t>(axis.product);
  const bool fitsInt32 = fitsInt64 && axis.truncated == axis.range;
  if (form == oracle::RatioForm::noDigits) {
    axis.cause = Cause::noNumber;
  } else if (form == oracle::RatioForm::infinity) {
    axis.cause = Cause::infinite;
  } else if (form == oracle::RatioForm::notANumber) {
    axis.cause = Cause::notANumber;
  } else if (ratio == 0) {
    axis.cause = Cause::zeroRatio;
  } else if (axis.range == 0) {
    axis.cause = !fitsInt64            ? Cause::beyond64Bits
                 : axis.truncated == 0 ? Cause::belowOne
                                       : Cause::lowBitsZero;
  } else if (axis.range < oracle::smallestRange || axis.range > oracle::largestRange) {
    axis.cause = Cause::limited;
  } else if (!fitsInt32) {
    axis.cause = Cause::lowBits;
  }
  return axis;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i)
    text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// "the R/L ratio "abc"", "the R/L and U/D ratios "abc" and "x"", "the ratios "a", "b" and "c"".
std::string ratiosNamed(const std::vector<Axis>& axes) {
  std::vector<std::string> names, texts;
  for (const Axis& axis : axes) {
    names.push_back(axisNames[axis.index]);
    texts.push_back(quoted(axis.text));
  }
  if (axes.size() == axisNames.size()) return "the ratios " + joined(texts);
  return "the " + joined(names) + (axes.size() == 1 ? " ratio " : " ratios ") + joined(texts);
}

struct Reason {
  std::string words;
  std::vector<std::string> figures;
};

// Why the axes of one cause have range 0: the words, and the figures that show it.
Reason zeroReason(Cause cause, const std::vector<Axis>& axes, double referenceLength) {
  const bool one = axes.size() == 1;
  const std::string times = " times the reference length " + numberText(referenceLength);
  std::string words = ratiosNamed(axes);
  switch (cause) {
    case Cause::noNumber: words += one ? " is no number" : " are no numbers"; break;
    case Cause::infinite: words += one ? " is infinite" : " are infinite"; break;
    case Cause::notANumber: words += one ? " is not a number" : " are not numbers"; break;
    case Cause::zeroRatio: words += one ? " is 0" : " are 0"; break;
    case Cause::belowOne: words += times + (one ? " is" : " are") + " less than 1"; break;
    default: words += times + (one ? " is" : " are") + " too large for a step range"; break;
  }
  Reason reason{words, {}};
  for (const Axis& axis : axes) {
    const std::string product =
        axis.number + " x " + numberText(referenceLength) + " = " + productText(axis);
    std::string figure;
    if (cause == Cause::belowOne) figure = product + ", which truncates to 0";
    if (cause == Cause::beyond64Bits) figure = product + ", not below 2^63";
    if (cause == Cause::lowBitsZero) figure = product + ", whose low 32 bits are 0";
    if (!figure.empty()) reason.figures.push_back(figure);
  }
  return reason;
}

std::string everyRangeZero(const std::array<Axis, 3>& axes, double referenceLength) {
  std::vector<Reason> reasons;
  if (referenceLength == 0) {
    reasons.push_back({"the reference length is 0", {}});
  } else {
    // One reason for the axes of each cause, in the order the causes first come.
    std::vector<Cause> causes;
    for (const Axis& axis : axes) {
      if (std::find(causes.begin(), causes.end(), axis.cause) == causes.end())
        causes.push_back(axis.cause);
    }
    for (Cause cause : causes) {
      std::vector<Axis> alike;
      for (const Axis& axis : axes) {
        if (axis.cause == cause) alike.push_back(axis);
      }
      reasons.push_back(zeroReason(cause, alike, referenceLength));
    }
  }
  std::vector<std::string> words, figures;
  for (const Reason& reason : reasons) {
    words.push_back(reason.words);
    for (const std::string& figure : reason.figures) {
      if (std::find(figures.begin(), figures.end(), figure) == figures.end())
        figures.push_back(figure);
    }
  }
  std::string note =
      "every step range is 0: " + joined(words) + ", so every vertex sits on the 3D cursor";
  if (!figures.empty()) {
    const bool eachAxis =
        figures.size() == 1 && reasons.size() == 1 && reasons.front().figures.size() == axes.size();
    note += " (" + joined(figures) + (eachAxis ? " on each axis" : "") + ")";
  }
  return note;
}

// An axis whose range is not what its product suggests, though not 0.
std::string largeRange(const Axis& axis, double referenceLength) {
  const std::string product =
      axis.number + " x " + numberText(referenceLength) + " = " + productText(axis);
  const std::string window =
      std::to_string(oracle::smallestRange) + " to " + std::to_string(oracle::largestRange);
  std::string note = "the " + std::string(axisNames[axis.index]) + " ratio " + quoted(axis.text) +
                     " is too large for a step range, ";
  if (axis.cause == Cause::lowBits) {
    return note + "which became " + std::to_string(axis.range) + " (" + product +
           ", whose low 32 bits are " + std::to_string(axis.range) + ")";
  }
  const bool above = axis.range > oracle::largestRange;
  const std::int32_t limit = above ? oracle::largestRange : oracle::smallestRange;
  note += "which was limited to the window the generator keeps ranges in and became " +
          std::to_string(limit) + " (" + product;
  const std::string side = above ? "above" : "below";
  if (axis.truncated != axis.range) {
    note += ", whose low 32 bits, " + std::to_string(axis.range) + ", lie " + side;
  } else {
    note += ", " + side;
  }
  return note + " the window, " + window + ")";
}

}  // namespace

std::string stepRangeNote(const std::array<std::string, 3>& ratios, double referenceLength) {
  const std::array<Axis, 3> axes{axisOf(0, ratios[0], referenceLength),
                                 axisOf(1, ratios[1], referenceLength),
                                 axisOf(2, ratios[2], referenceLength)};
  bool allZero = true;
  for (const Axis& axis : axes) allZero = allZero && axis.range == 0;
  if (allZero) return everyRangeZero(axes, referenceLength);
  std::vector<std::string> notes;
  for (const Axis& axis : axes) {
    if (axis.cause == Cause::limited || axis.cause == Cause::lowBits)
      notes.push_back(largeRange(axis, referenceLength));
  }
  return joined(notes);
}
