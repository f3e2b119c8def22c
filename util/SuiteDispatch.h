// The abstract side of a selection suite: one dispatch for every suite of the engine.
//
// Callers always talk to a suite's abstract implementation on the host's abstract selection
// boss. Each abstract slot binds the concrete slot of the same name, with the caller's own
// arguments, into a callable that takes a concrete suite (a lambda capturing the slot's
// parameters by reference: inputs as the caller passed them, outputs as the caller's own
// variables, so what one concrete suite writes is what the caller and a later suite see), and
// hands it to one of the forms below with the concrete suites of the current selection that
// implement the suite's interface (`SuiteTargets`):
//
//   - any-true: from the last suite to the first, the first non-zero answer; no sequence, no
//     global error code;
//   - status and error code: one unnamed command sequence around the loop; from the last suite
//     to the first while the result is 0, call the suite and set the host's global error code
//     to its result; the first non-zero result is returned (0 when all answer 0), and a sequence
//     ending with the code set rolls back what the suites changed;
//   - call-each: every suite, last to first; no sequence, no global error code.
//
// A selection with no suite of the kind returns 0 from the error-code and any-true forms. The
// status form returns the caller's status as it came: a caller chaining a failed status through
// a slot must get its failure back, not a success, when nothing of the kind is selected.
#pragma once

#include "CommandSequences.h"
#include "ErrorUtils.h"
#include "IPMUnknown.h"
#include "PMTypes.h"

#include <type_traits>
#include <utility>
#include <vector>

// The concrete suites of the current selection that implement `iid`, in the host's order, each
// with a reference held until the list goes. `abstractSuite` is an interface on the abstract
// selection boss (the abstract suite itself).
class SuiteTargetList {
public:
    SuiteTargetList(const IPMUnknown* abstractSuite, InterfaceID iid);
    SuiteTargetList(const SuiteTargetList&) = delete;
    SuiteTargetList& operator=(const SuiteTargetList&) = delete;

    const std::vector<InterfacePtr<IPMUnknown>>& Entries() const { return fEntries; }

private:
    std::vector<InterfacePtr<IPMUnknown>> fEntries;
};

// The same list as pointers to the suite interface (valid while `list` lives).
template <class Suite>
std::vector<Suite*> SuiteTargets(const SuiteTargetList& list) {
    std::vector<Suite*> suites;
    suites.reserve(list.Entries().size());
    for (const InterfacePtr<IPMUnknown>& entry : list.Entries()) suites.push_back(static_cast<Suite*>(entry.get()));
    return suites;
}

// Any-true form: the first non-zero answer of the suites, last to first, else 0.
template <class Suite, class Call>
auto DispatchAnyTrue(const std::vector<Suite*>& suites, Call&& call) -> decltype(call(suites.front())) {
    using Result = decltype(call(suites.front()));
    for (auto it = suites.rbegin(); it != suites.rend(); ++it) {
        const Result answer = call(*it);
        if (answer != 0) return answer;
    }
    return Result{0};
}

// The loop of the status and error-code forms over a non-empty list, inside one unnamed
// command sequence. The sequence ends with the global error code the last suite left: a failure
// rolls back everything the suites did in this call.
template <class Suite, class Call>
auto DispatchInSequence(const std::vector<Suite*>& suites, Call&& call) -> decltype(call(suites.front())) {
    using Result = decltype(call(suites.front()));
    static_assert(std::is_integral<Result>::value, "a dispatched slot answers a status or an error code");
    // No sequence opens while an operation is already failing or inside a running command's Do;
    // the suites then run in the caller's frame, and only a failure is told to it (a 0 must not
    // clear an error that is pending there).
    ICommandSequence* sequence = BeginNamedCommandSequence(nullptr);
    Result result{0};
    for (auto it = suites.rbegin(); it != suites.rend() && result == 0; ++it) {
        result = call(*it);
        if (sequence || result != 0) ErrorUtils::PMSetGlobalErrorCode(static_cast<ErrorCode>(result));
    }
    // The sequence answers with the code just set, which is the slot's result: not needed twice.
    (void)EndCommandSequenceIfAny(sequence);
    return result;
}

// Status form (16-bit status slots): the caller's status back when no suite is selected.
template <class Suite, class Call>
int16 DispatchStatus(const std::vector<Suite*>& suites, int16 status, Call&& call) {
    if (suites.empty()) return status;
    return static_cast<int16>(DispatchInSequence(suites, std::forward<Call>(call)));
}

// Error-code form (32-bit host error code slots): 0 when no suite is selected.
template <class Suite, class Call>
int32 DispatchErrorCode(const std::vector<Suite*>& suites, Call&& call) {
    if (suites.empty()) return 0;
    return static_cast<int32>(DispatchInSequence(suites, std::forward<Call>(call)));
}

// Call-each form (slots without a result).
template <class Suite, class Call>
void DispatchEach(const std::vector<Suite*>& suites, Call&& call) {
    for (auto it = suites.rbegin(); it != suites.rend(); ++it) call(*it);
}

// The abstract side bound to one suite interface: the target list is gathered once per call
// and held for its duration.
//
//     int16 TGPXSuiteTextASB::RemoveLink(int32 start, int32 length, int16 select, int16 status) {
//         return AbstractSuiteCall<ITGPXSuiteText>(this).Status(status, [&](ITGPXSuiteText* s) {
//             return s->RemoveLink(start, length, select, status);
//         });
//     }
template <class Suite>
class AbstractSuiteCall {
public:
    explicit AbstractSuiteCall(const IPMUnknown* abstractSuite, InterfaceID iid = Suite::kDefaultIID)
        : fList(abstractSuite, iid), fSuites(SuiteTargets<Suite>(fList)) {}

    template <class Call>
    auto AnyTrue(Call&& call) const {
        return DispatchAnyTrue(fSuites, std::forward<Call>(call));
    }
    template <class Call>
    int16 Status(int16 status, Call&& call) const {
        return DispatchStatus(fSuites, status, std::forward<Call>(call));
    }
    template <class Call>
    int32 ErrorCodeResult(Call&& call) const {
        return DispatchErrorCode(fSuites, std::forward<Call>(call));
    }
    template <class Call>
    void Each(Call&& call) const {
        DispatchEach(fSuites, std::forward<Call>(call));
    }

private:
    SuiteTargetList fList;
    std::vector<Suite*> fSuites;
};
