/*
 * Collects dirty elements in two queues and rebuilds them in one pass, either from the player
 * loop's canvas stage or on a forced update. A registration puts the element in a queue and hooks
 * the loop; PerformRebuild then moves each queue into a pass vector, runs the stages over it and
 * makes the completion calls. All of it shares one RegistryState, whose phase keeps a second
 * rebuild from starting inside the first. Elements are held by raw pointer and not owned, so they
 * must unregister before they die; unregistering also blanks their entries in the running pass.
 */
#include "engine/ui/CanvasRebuildRegistry.h"

#include <algorithm>
#include <exception>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"

namespace Engine::UI {

namespace {

// Completion is a phase of its own: IsRebuilding is still true then, while the layout and graphics
// queries both answer false.
enum class Phase { Idle, Layout, Graphics, Completion };

// A queue with a pending flag per element: each element at most once, in registration order.
// Queues fill and empty every frame while content moves, so nothing they hold is given back to
// the heap: the pending set's nodes are kept for reuse and the order vector trades buffers with
// the pass that takes it.
class ElementQueue {
public:
    bool Add(CanvasElement& element)
    {
        if (m_pending.count(&element) != 0) {
            return false;
        }
        if (m_spare.empty()) {
            m_pending.insert(&element);
        } else {
            // A set's key may be changed only while its node is outside the set, so the spare node
            // gets its new pointer before it is inserted.
            Pending::node_type node = std::move(m_spare.back());
            m_spare.pop_back();
            node.value() = &element;
            m_pending.insert(std::move(node));
        }
        m_order.push_back(&element);
        return true;
    }
    // The set and the order vector hold the same elements, so once the set gives up a node the
    // search below is sure to find its entry. That search is linear in the queue length.
    void Remove(const CanvasElement& element)
    {
        Pending::node_type node = m_pending.extract(&element);
        if (node.empty()) {
            return;
        }
        m_spare.push_back(std::move(node));
        m_order.erase(std::find(m_order.begin(), m_order.end(), &element));
    }
    bool Contains(const CanvasElement& element) const { return m_pending.count(&element) != 0; }
    std::size_t Size() const { return m_order.size(); }
    bool Empty() const { return m_order.empty(); }
    // Hands the queued elements over to a pass (replacing what it held) and leaves the queue empty.
    void TakeInto(std::vector<CanvasElement*>& pass)
    {
        ReleasePending();
        pass.clear();
        // The queue receives the pass's emptied vector with its capacity, so the two buffers
        // alternate from one rebuild to the next.
        pass.swap(m_order);
    }
    void Clear()
    {
        ReleasePending();
        m_order.clear();
    }

private:
    using Pending = std::unordered_set<const CanvasElement*>;

    // Extracting nodes one by one moves them to the spare list; clearing the set would free them.
    void ReleasePending()
    {
        while (!m_pending.empty()) {
            m_spare.push_back(m_pending.extract(m_pending.begin()));
        }
    }

    std::vector<CanvasElement*> m_order;
    Pending m_pending;
    std::vector<Pending::node_type> m_spare;
};

// Outside a rebuild the phase is Idle and both pass vectors and the sort buffer are empty.
struct RegistryState {
    ElementQueue layoutQueue;
    ElementQueue graphicQueue;
    // The running pass; an entry becomes null when its element unregisters or is destroyed.
    std::vector<CanvasElement*> layoutPass;
    std::vector<CanvasElement*> graphicPass;
    // The layout pass by depth, then registration; kept to reuse its buffer.
    struct Ranked {
        std::size_t depth;
        std::size_t order;
        CanvasElement* element;
    };
    std::vector<Ranked> sorted;
    Phase phase = Phase::Idle;
    std::uint64_t rebuildCount = 0;
    // Counts Rebuild calls only, including those that throw; completion calls are left out. Two
    // layout elements and three graphics that stay alive give 2 * 3 + 3 * 2 = 12.
    std::size_t calls = 0;
};

RegistryState& State()
{
    // Never destroyed: elements that outlive static destruction may still unregister.
    static RegistryState* state = new RegistryState();
    return *state;
}

void RunFrameRebuild();

// The loop forgets its handlers on Reset; adding the handler afresh on each registration keeps
// the rebuild hooked whatever happened to the loop in between.
void EnsureHooked()
{
    PlayerLoop& loop = PlayerLoop::Instance();
    const CSLib::Utility::Delegate<> handler(&RunFrameRebuild);
    // Removal comes first so that repeated registrations do not stack up copies of the handler.
    loop.RemoveStageHandler(FrameStage::CanvasRebuild, handler);
    loop.AddStageHandler(FrameStage::CanvasRebuild, handler);
}

// Counts the ancestors of the element's transform: a root gives 0, its grandchild 2. An element
// without a transform also gives 0 and so sorts among the roots.
std::size_t Depth(const CanvasElement& element)
{
    std::size_t depth = 0;
    for (const Transform* at = element.ElementTransform(); at != nullptr && at->Parent() != nullptr;
         at = at->Parent()) {
        ++depth;
    }
    return depth;
}

// Keeps an exception inside the call that raised it. If one escaped, PerformRebuild would never
// set the phase back to Idle, and every later rebuild would be turned away.
template <typename Call>
void Guarded(CanvasElement& element, const char* what, Call&& call)
{
    try {
        call(element);
    } catch (const std::exception& error) {
        ConsoleLog::Error("A canvas element failed in its {0}: {1}", what, error.what());
    } catch (...) {
        ConsoleLog::Error("A canvas element failed in its {0}", what);
    }
}

const char* StageName(CanvasRebuildStage stage)
{
    switch (stage) {
    case CanvasRebuildStage::PreLayout:
        return "pre-layout rebuild";
    case CanvasRebuildStage::Layout:
        return "layout rebuild";
    case CanvasRebuildStage::PostLayout:
        return "post-layout rebuild";
    case CanvasRebuildStage::PreRender:
        return "pre-render rebuild";
    case CanvasRebuildStage::GraphicRebuild:
        return "graphic rebuild";
    }
    // Reached only by a value outside the enumerators.
    return "rebuild";
}

// Runs one stage over a pass; index-based because entries may be nulled while it runs.
void RunStage(std::vector<CanvasElement*>& pass, CanvasRebuildStage stage)
{
    RegistryState& state = State();
    for (std::size_t i = 0; i < pass.size(); ++i) {
        CanvasElement* element = pass[i];
        if (element == nullptr) {
            continue;
        }
        if (!element->IsElementAlive()) {
            // Blanking the entry drops the element for the remaining stages and the completion
            // calls too, without asking it again.
            pass[i] = nullptr;
            continue;
        }
        ++state.calls;
        Guarded(*element, StageName(stage), [stage](CanvasElement& target) { target.Rebuild(stage); });
    }
}

// Callers must have checked that the phase is Idle, since this starts by resetting the call count
// and replacing both passes. A forced update with empty queues still runs through here and raises
// the rebuild count.
void PerformRebuild()
{
    RegistryState& state = State();
    state.calls = 0;
    ++state.rebuildCount;

    state.phase = Phase::Layout;
    // From here on the layout queue is empty, so layout registrations made by the stages below
    // collect for the next rebuild.
    state.layoutQueue.TakeInto(state.layoutPass);
    auto& sorted = state.sorted;
    sorted.clear();
    for (CanvasElement* element : state.layoutPass) {
        if (element->IsElementAlive()) {
            // The size before the push serves as the registration rank. If A (depth 2), B (depth
            // 0) and C (depth 2) register in that order, they get ranks 0, 1 and 2 and run as B,
            // A, C. The order is fixed here: reparenting during the stages does not change it.
            sorted.push_back({Depth(*element), sorted.size(), element});
        }
    }
    // Ties keep registration order through the order key: std::sort needs no temporary buffer,
    // where a stable sort would allocate one each rebuild.
    std::sort(sorted.begin(), sorted.end(), [](const auto& left, const auto& right) {
        return left.depth != right.depth ? left.depth < right.depth : left.order < right.order;
    });
    state.layoutPass.clear();
    for (const auto& entry : sorted) {
        state.layoutPass.push_back(entry.element);
    }
    sorted.clear();
    // Each stage finishes for the whole pass before the next begins, so PostLayout can read
    // placements that other elements made in Layout.
    RunStage(state.layoutPass, CanvasRebuildStage::PreLayout);
    RunStage(state.layoutPass, CanvasRebuildStage::Layout);
    RunStage(state.layoutPass, CanvasRebuildStage::PostLayout);

    state.phase = Phase::Graphics;
    // Taken only after the layout stages, so graphics that layout made dirty are rebuilt in this
    // same pass.
    state.graphicQueue.TakeInto(state.graphicPass);
    RunStage(state.graphicPass, CanvasRebuildStage::PreRender);
    RunStage(state.graphicPass, CanvasRebuildStage::GraphicRebuild);

    // Both queues have been taken by now, so whatever a completion call registers waits for the
    // next rebuild.
    state.phase = Phase::Completion;
    for (std::size_t i = 0; i < state.layoutPass.size(); ++i) {
        if (CanvasElement* element = state.layoutPass[i]; element != nullptr && element->IsElementAlive()) {
            Guarded(*element, "layout completion", [](CanvasElement& target) { target.LayoutComplete(); });
        }
    }
    for (std::size_t i = 0; i < state.graphicPass.size(); ++i) {
        if (CanvasElement* element = state.graphicPass[i]; element != nullptr && element->IsElementAlive()) {
            Guarded(*element, "graphic completion", [](CanvasElement& target) { target.GraphicUpdateComplete(); });
        }
    }
    state.layoutPass.clear();
    state.graphicPass.clear();
    // Must come last: until the phase is Idle, forced updates and the frame handler both return
    // early.
    state.phase = Phase::Idle;
}

// A frame with nothing queued returns before the counters are touched, so LastRebuildCalls keeps
// the figure of the last real rebuild.
void RunFrameRebuild()
{
    RegistryState& state = State();
    if (state.phase != Phase::Idle || (state.layoutQueue.Empty() && state.graphicQueue.Empty())) {
        return;
    }
    PerformRebuild();
}

// Entries are overwritten and not erased, because RunStage may be walking this vector by index and
// would skip an element if the rest moved up. The const_cast only gives the pointer the type
// needed for comparison.
void NullOut(std::vector<CanvasElement*>& pass, const CanvasElement& element)
{
    std::replace(pass.begin(), pass.end(), const_cast<CanvasElement*>(&element), static_cast<CanvasElement*>(nullptr));
}

}  // namespace

bool CanvasRebuildRegistry::RegisterForLayoutRebuild(CanvasElement& element)
{
    const bool added = State().layoutQueue.Add(element);
    if (added) {
        EnsureHooked();
    }
    return added;
}

bool CanvasRebuildRegistry::RegisterForGraphicRebuild(CanvasElement& element)
{
    const bool added = State().graphicQueue.Add(element);
    if (added) {
        EnsureHooked();
    }
    return added;
}

void CanvasRebuildRegistry::UnregisterForLayoutRebuild(const CanvasElement& element)
{
    RegistryState& state = State();
    state.layoutQueue.Remove(element);
    NullOut(state.layoutPass, element);
}

void CanvasRebuildRegistry::UnregisterForGraphicRebuild(const CanvasElement& element)
{
    RegistryState& state = State();
    state.graphicQueue.Remove(element);
    NullOut(state.graphicPass, element);
}

// An element can be in both queues at once, and in both passes, so each side is cleaned
// separately.
void CanvasRebuildRegistry::Unregister(const CanvasElement& element)
{
    UnregisterForLayoutRebuild(element);
    UnregisterForGraphicRebuild(element);
}

// Looks at the queue alone: an element already taken into the running pass answers false unless it
// has registered again.
bool CanvasRebuildRegistry::IsLayoutPending(const CanvasElement& element)
{
    return State().layoutQueue.Contains(element);
}

bool CanvasRebuildRegistry::IsGraphicPending(const CanvasElement& element)
{
    return State().graphicQueue.Contains(element);
}

std::size_t CanvasRebuildRegistry::PendingLayoutCount()
{
    return State().layoutQueue.Size();
}

std::size_t CanvasRebuildRegistry::PendingGraphicCount()
{
    return State().graphicQueue.Size();
}

bool CanvasRebuildRegistry::IsRebuildingLayout()
{
    return State().phase == Phase::Layout;
}

bool CanvasRebuildRegistry::IsRebuildingGraphics()
{
    return State().phase == Phase::Graphics;
}

bool CanvasRebuildRegistry::IsRebuilding()
{
    return State().phase != Phase::Idle;
}

void CanvasRebuildRegistry::ForceUpdateCanvases()
{
    if (State().phase != Phase::Idle) {
        ConsoleLog::Warning("ForceUpdateCanvases during a canvas rebuild does nothing; the running rebuild goes on");
        return;
    }
    PerformRebuild();
}

std::uint64_t CanvasRebuildRegistry::RebuildCount()
{
    return State().rebuildCount;
}

std::size_t CanvasRebuildRegistry::LastRebuildCalls()
{
    return State().calls;
}

// The passes are blanked and not emptied, so a rebuild that is under way keeps its indexes and
// finds nothing more to call. The phase, the counters and the loop handler stay as they are.
void CanvasRebuildRegistry::Clear()
{
    RegistryState& state = State();
    state.layoutQueue.Clear();
    state.graphicQueue.Clear();
    std::fill(state.layoutPass.begin(), state.layoutPass.end(), nullptr);
    std::fill(state.graphicPass.begin(), state.graphicPass.end(), nullptr);
}

}  // namespace Engine::UI
