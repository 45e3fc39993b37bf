// The method-descriptor walk (listing/text/descriptor.h) over whole and
// damaged descriptors, under both rules for a later '('.
#include <gtest/gtest.h>

#include <string>

#include "listing/text/descriptor.h"

namespace {

// The parameters as the walk yields them: "(" before one that opens a list,
// ", " before any other, each type from its start to where the step left
// off; ")" when the walk ends at a ')'.
std::string walked(const char* descriptor, ParenRule rule) {
    std::string out;
    DescriptorParameter parameter;
    ParameterWalk walk = descriptor_parameters(descriptor, rule);
    while (next_parameter(walk, parameter)) {
        out += parameter.opens ? "(" : ", ";
        out.append(parameter.type, walk.at);
    }
    if (at_parameters_close(walk)) out += ")";
    return out;
}

struct DescriptorCase {
    const char* descriptor;
    const char* first_opens;  // the parameters under ParenRule::FirstOpens
    const char* every_opens;  // under ParenRule::EveryOpens
    const char* result;
};

}  // namespace

TEST(DescriptorWalk, ParametersAndResult) {
    const DescriptorCase cases[] = {
        {"(ILjava/lang/String;[J)V", "(I, Ljava/lang/String;, [J)", "(I, Ljava/lang/String;, [J)", "V"},
        {"([[I[Ljava/lang/String;)[[Z", "([[I, [Ljava/lang/String;)", "([[I, [Ljava/lang/String;)", "[[Z"},
        {"()V", ")", ")", "V"},
        {"(L;Z)V", "(L;, Z)", "(L;, Z)", "V"},
        // Characters that start no type are types of one character.
        {"(Q?)V", "(Q, ?)", "(Q, ?)", "V"},
        // Text before the '(' is passed over; the result starts after the first ')'.
        {"x(I)V", "(I)", "(I)", "V"},
        {"(LA;)V)I", "(LA;)", "(LA;)", "V)I"},
        {"(I)(J)V", "(I)", "(I)", "(J)V"},
        // No '(': no parameters; no ')': the result is empty.
        {"IV", "", "", ""},
        {"I)V", "", "", "V"},
        {"", "", "", ""},
        {"(II", "(I, I", "(I, I", ""},
        // The text ends inside a type: the type runs to the end.
        {"(Ljava/lang/Str", "(Ljava/lang/Str", "(Ljava/lang/Str", ""},
        {"(I[[", "(I, [[", "(I, [[", ""},
        // A '(' inside a class name is part of the name under both rules.
        {"(LA(B;I)V", "(LA(B;, I)", "(LA(B;, I)", "V"},
        // A later '(' where a type would start: a type of one character, or
        // the list opened afresh (a ')' right after it ends the walk, the
        // end of the text right after it is one empty type).
        {"(I(J)V", "(I, (, J)", "(I(J)", "V"},
        {"(I()V", "(I, ()", "(I)", "V"},
        {"((I)V", "((, I)", "((, I)", "V"},
        {"(I(", "(I, (", "(I(", ""},
        {"(", "", "(", ""},
    };
    for (const DescriptorCase& c : cases) {
        EXPECT_EQ(walked(c.descriptor, ParenRule::FirstOpens), c.first_opens) << c.descriptor;
        EXPECT_EQ(walked(c.descriptor, ParenRule::EveryOpens), c.every_opens) << c.descriptor;
        EXPECT_STREQ(descriptor_result(c.descriptor), c.result) << c.descriptor;
    }
}

TEST(DescriptorWalk, AbsentDescriptorHasNoParameters) {
    for (ParenRule rule : {ParenRule::FirstOpens, ParenRule::EveryOpens}) {
        ParameterWalk walk = descriptor_parameters(nullptr, rule);
        DescriptorParameter parameter;
        EXPECT_FALSE(next_parameter(walk, parameter));
        EXPECT_FALSE(at_parameters_close(walk));
    }
}
