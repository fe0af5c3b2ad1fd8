#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/actions/core/ExpressionTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;

// One value computed from a formula whose variables are bound to parameters, constants, signals
// of other components and actions, and the results of other expressions. Each evaluation's
// result goes out on the signal "Result".
class Expression : public Signals, public Slots, public ISmartComponentListener, public DeclarativeUI::IViewControlled
{
public:
    enum class ResultType : int
    {
        Bool = 0,
        Int = 1,
        Double = 2,
        String = 3,
    };
    enum class ParamType : int
    {
        NormVal = 0,
        MappedVal = 1,
        DataVal = 2,
    };

    struct ValueSignaled
    {
        double value = 0.0;
        std::string text;
        std::string src;
        std::string signal;
        ResultType type = ResultType::Int;
    };

    struct ParamVariable
    {
        std::string name;
        std::uint32_t id = 0;
        ParamType type = ParamType::NormVal;
    };

    // Reads an `expression` node; throws CException on a malformed one. Nothing is evaluated yet.
    static std::unique_ptr<Expression> Create(const void* node, const std::string& title,
                                              DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    Expression(const std::string& title, DeclarativeUI::BuildContext& context, IActionLookup& lookup,
               std::string formula, ResultType type, std::vector<ParamVariable> parameters,
               std::vector<std::pair<std::string, ValueSignaled>> values,
               std::vector<std::pair<std::string, std::string>> references);
    ~Expression() override;

    // Evaluates now and sends the result; an evaluation error is logged and sends nothing.
    void Evaluate();
    // Connects the variables fed by signals; with `mustFind` the ones whose source was missing
    // at creation, which must exist now.
    void CreateSignalConnection(bool mustFind);

    void onAllGUILoaded() override;
    void OnParamChanged(std::uint32_t id) override;

    void SetEvaluateOnChange(bool on) { mEvaluateOnChange = on; }
    bool EvaluatesOnChange() const { return mEvaluateOnChange; }
    ResultType GetResultType() const { return mResultType; }
    const ActionLogic::ExpressionTable& GetTable() const { return mTable; }

private:
    // A result of another expression arrives under `name`.
    void ReceiveNumber(const std::string& name, double value, bool asDouble);
    void ReceiveText(const std::string& name, const std::string& text);
    void UpdateParameterVariable(const ParamVariable& variable);
    void EvaluateIfChanged(bool changed);

    DeclarativeUI::BuildContext& mContext;
    IActionLookup& mLookup;
    std::string mFormula;
    ResultType mResultType;
    bool mEvaluateOnChange = true;
    std::vector<ParamVariable> mParameters;
    std::vector<std::pair<std::string, ValueSignaled>> mValues;
    std::vector<std::pair<std::string, ValueSignaled>> mPending;
    ActionLogic::ExpressionTable mTable;
    boost::signals2::signal<void(int)> mIntResult;
    boost::signals2::signal<void(double)> mDoubleResult;
    boost::signals2::signal<void(const std::string&)> mStringResult;
    std::vector<std::pair<std::string, std::string>> mReferences;
    std::vector<std::pair<Expression*, std::string>> mDependents;
    // The expressions this one reads through exprVal.
    std::vector<Expression*> mSources;
    // Guards a cycle of expressions whose values never settle.
    bool mEvaluating = false;
};

} // namespace Quorvel::JuceQuorvelLib
