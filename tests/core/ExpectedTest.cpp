// TRY, TRY_ASSIGN and Error::WithContext: the early returns and the context that every layer
// relies on to pass a failure up unchanged.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Expected.h"

namespace glimmer {
namespace {

// Records which steps ran, so a test sees where an early return left the function.
struct Steps {
    // Each step's label in the order it ran, including labels the callers add that are not
    // evaluations.
    std::vector<std::string> Ran;
    // How many times either step function was called, to show that each TRY argument is evaluated
    // exactly once.
    int Evaluations = 0;

    Expected<int, Error> Number(bool succeed, int value) {
        ++Evaluations;
        Ran.push_back("number " + std::to_string(value));
        if (!succeed) {
            // Fail builds an error that converts into the failing Expected.
            return Fail("no number " + std::to_string(value));
        }
        return value;
    }

    Expected<Ok, Error> Check(bool succeed) {
        ++Evaluations;
        Ran.push_back("check");
        if (!succeed) {
            return Fail("check failed");
        }
        return Ok{};
    }
};

Expected<int, Error> SumOfTwo(Steps& steps, bool first, bool second) {
    // If the first number fails, TRY_ASSIGN returns its error at once and the second number is
    // never asked for.
    TRY_ASSIGN(const int a, steps.Number(first, 1));
    TRY_ASSIGN(const int b, steps.Number(second, 2));
    steps.Ran.push_back("sum");
    return a + b;
}

Expected<std::string, Error> CheckedText(Steps& steps, bool succeed) {
    // The check yields Ok, yet the function returns a string: TRY passes only the error on,
    // converted into this function's return type.
    TRY(steps.Check(succeed));
    steps.Ran.push_back("after check");
    return std::string("checked");
}

TEST(Try, PassesValuesThroughAndReturnsTheFirstErrorUnchanged) {
    struct Case {
        bool First;
        bool Second;
        std::optional<int> Sum;
        std::string Detail;
        std::vector<std::string> Ran;
    };
    // Each case lists the labels expected to run; a passing run adds "sum", which is not an
    // evaluation.
    const std::vector<Case> cases = {
        {true, true, 3, "", {"number 1", "number 2", "sum"}},
        {false, true, std::nullopt, "no number 1", {"number 1"}},
        {true, false, std::nullopt, "no number 2", {"number 1", "number 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.First << " " << c.Second);
        Steps steps;
        const auto sum = SumOfTwo(steps, c.First, c.Second);
        EXPECT_EQ(steps.Ran, c.Ran);
        // For the passing case 3 labels ran but only 2 were evaluations, hence the subtraction of
        // 1.
        EXPECT_EQ(steps.Evaluations, static_cast<int>(c.Ran.size()) - (c.Sum ? 1 : 0));
        ASSERT_EQ(sum.HasValue(), c.Sum.has_value());
        if (c.Sum) {
            EXPECT_EQ(*sum, *c.Sum);
        } else {
            EXPECT_EQ(sum.Error().Detail, c.Detail);
        }
    }
}

TEST(Try, ReturnsEarlyIntoAnotherValueTypeAndEvaluatesOnce) {
    Steps passing;
    const auto checked = CheckedText(passing, true);
    ASSERT_TRUE(checked);
    EXPECT_EQ(*checked, "checked");
    EXPECT_EQ(passing.Ran, (std::vector<std::string>{"check", "after check"}));
    EXPECT_EQ(passing.Evaluations, 1);

    Steps failing;
    const auto refused = CheckedText(failing, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error().Detail, "check failed");
    EXPECT_EQ(failing.Ran, std::vector<std::string>{"check"});
    EXPECT_EQ(failing.Evaluations, 1);
}

// A move-only value and a move-only error: TRY_ASSIGN must move the one in and TRY the other out.
struct Token {
    // Owning the int through unique_ptr makes both the value and the error types move-only.
    std::unique_ptr<int> Code;
};

Expected<std::unique_ptr<int>, Token> Made(bool succeed, int value) {
    if (!succeed) {
        return MakeUnexpected(Token{std::make_unique<int>(value)});
    }
    return std::make_unique<int>(value);
}

Expected<int, Token> Doubled(bool succeed) {
    // Compiles only if TRY_ASSIGN moves the unique_ptr out of the temporary Expected; on failure
    // the Token, with its 21, is moved into the result.
    TRY_ASSIGN(std::unique_ptr<int> made, Made(succeed, 21));
    return *made * 2;
}

Expected<Ok, Token> Passed(bool succeed) {
    // The value of a successful call is dropped; on failure the move-only Token carries 7 upward.
    TRY(Made(succeed, 7));
    return Ok{};
}

TEST(Try, MovesMoveOnlyValuesAndErrors) {
    const auto doubled = Doubled(true);
    ASSERT_TRUE(doubled);
    EXPECT_EQ(*doubled, 42);
    const auto failed = Doubled(false);
    ASSERT_FALSE(failed);
    ASSERT_NE(failed.Error().Code, nullptr);
    EXPECT_EQ(*failed.Error().Code, 21);

    EXPECT_TRUE(Passed(true));
    const auto passedOn = Passed(false);
    ASSERT_FALSE(passedOn);
    ASSERT_NE(passedOn.Error().Code, nullptr);
    EXPECT_EQ(*passedOn.Error().Code, 7);
}

// TRY_ASSIGN into a field declared before, and from a named Expected, which stays as it was.
struct Record {
    // Starts at -1, so a result holding 5 shows the second assignment took place.
    int Size = -1;
    std::string Name;
};

Expected<Record, Error> Filled(const Expected<std::string, Error>& name, Steps& steps, bool sized) {
    Record record;
    // Assigns into an existing member rather than declaring a new variable; from a named const
    // Expected the value is copied, so the caller's Expected stays intact.
    TRY_ASSIGN(record.Name, name);
    TRY_ASSIGN(record.Size, steps.Number(sized, 5));
    return record;
}

TEST(Try, AssignsToExistingObjectsAndLeavesANamedExpectedAsItWas) {
    const Expected<std::string, Error> name = std::string("picture");
    Steps steps;
    const auto record = Filled(name, steps, true);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Name, "picture");
    EXPECT_EQ(record->Size, 5);
    EXPECT_EQ(*name, "picture");

    const Expected<std::string, Error> missing = Fail("no name");
    // steps is reused from the first call; only the error detail is checked here, not what steps
    // recorded.
    const auto refused = Filled(missing, steps, true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error().Detail, "no name");
    EXPECT_EQ(missing.Error().Detail, "no name");

    const auto unsized = Filled(name, steps, false);
    ASSERT_FALSE(unsized);
    EXPECT_EQ(unsized.Error().Detail, "no number 5");
}

TEST(ErrorContext, PrefixesTheDetailOnceForEachLayer) {
    const Error inner{"the picture is damaged"};
    // Called on a const Error, WithContext returns a new Error with "context: " put before the
    // detail.
    const Error item = inner.WithContext("item 3");
    EXPECT_EQ(item.Detail, "item 3: the picture is damaged");
    EXPECT_EQ(inner.Detail, "the picture is damaged");  // the copy leaves the original alone
    // Each layer adds its own prefix, so the outermost context comes first.
    EXPECT_EQ(Error(item).WithContext("show.scr").Detail,
              "show.scr: item 3: the picture is damaged");

    Expected<int, Error> failed = Fail("cannot open the file");
    // Called on an rvalue Error moved out of a failed Expected, the context is added just the
    // same.
    const Error moved = std::move(failed).Error().WithContext("background picture");
    EXPECT_EQ(moved.Detail, "background picture: cannot open the file");
}

}  // namespace
}  // namespace glimmer
