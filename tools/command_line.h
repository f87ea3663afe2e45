// The command-line conventions the tools share: long options whose value follows "=" or
// stands as the next argument, "--" to end the options, and tables of options that each
// apply their value to the tool's request and say what is wrong with it.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

// An argument split at its first "=": "--area=1mm2" is the option "--area" with "1mm2".
struct OptionArgument {
    std::string_view name;
    std::string_view value;
    bool inlineValue;
};

inline OptionArgument splitOptionArgument(std::string_view arg) {
    const auto eq = arg.find('=');
    if (eq == std::string_view::npos) return {arg, {}, false};
    return {arg.substr(0, eq), arg.substr(eq + 1), true};
}

// --help, -h and --version, which take no value: true (and the flag set) when arg is one.
inline bool takeHelpOrVersion(const OptionArgument& arg, bool& help, bool& version) {
    if (arg.inlineValue) return false;
    bool* flag = arg.name == "--help" || arg.name == "-h" ? &help : arg.name == "--version" ? &version : nullptr;
    if (flag != nullptr) *flag = true;
    return flag != nullptr;
}

// A usage problem that quotes what the user wrote. Built by appending: GCC 12 at -O3 warns
// falsely (-Wrestrict) about "'" + std::string(...) chains.
inline std::string quotedProblem(std::string_view before, std::string_view quoted, std::string_view after) {
    std::string text;
    text.append(before).append("'").append(quoted).append("'").append(after);
    return text;
}

// Hands each option to takeOption(i), which returns how many arguments it used, and every
// other argument (a lone "-" included, and all after "--") to takeOperand(argument), until
// the arguments end or failed() says a problem was found.
template <typename TakeOption, typename TakeOperand, typename Failed>
void walkArguments(int argc, char** argv, TakeOption takeOption, TakeOperand takeOperand, Failed failed) {
    bool optionsEnded = false;
    for (int i = 1; i < argc && !failed();) {
        const bool isOption = !optionsEnded && argv[i][0] == '-' && argv[i][1] != '\0';
        if (isOption && std::strcmp(argv[i], "--") == 0) {
            optionsEnded = true;
            ++i;
        } else if (isOption) {
            i += takeOption(i);
        } else {
            takeOperand(argv[i++]);
        }
    }
}

// An option that sets something in the request: a flag, or an option with a value
// (argumentName names it in messages). apply returns the problem with the value, empty
// when it is good.
template <typename Request>
struct SettingOption {
    std::string_view name;
    const char* argumentName;  // null for a flag
    std::string (*apply)(Request& request, std::string_view value);
};

template <typename Request, std::size_t N>
const SettingOption<Request>* findSettingOption(const SettingOption<Request> (&options)[N], std::string_view name) {
    for (const SettingOption<Request>& option : options) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

// Applies option i (split as arg) with its value; returns the number of arguments used and
// leaves any problem in error.
template <typename Request>
int takeSettingOption(Request& request, const SettingOption<Request>& option, const OptionArgument& arg, int argc,
                      char** argv, int i, std::string& error) {
    if (option.argumentName == nullptr) {
        error = arg.inlineValue ? quotedProblem("unknown option ", argv[i], "") : option.apply(request, {});
        return 1;
    }
    if (!arg.inlineValue && i + 1 >= argc) {
        error = quotedProblem("option ", arg.name, std::string(" needs ") + option.argumentName);
        return 1;
    }
    error = option.apply(request, arg.inlineValue ? arg.value : std::string_view(argv[i + 1]));
    return arg.inlineValue ? 1 : 2;
}
