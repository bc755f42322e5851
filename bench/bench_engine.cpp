// One frame of the engine's update path: the director's scheduler with its action runner, 300 nodes
// each turning forever, and 20 fast fixed-step timers (0.00125 s) at 60 frames per second.
#include <benchmark/benchmark.h>

#include "engine/action/Action.h"
#include "engine/input/Events.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace {

void BM_EngineFrame_300Rotations_20FastTimers(benchmark::State& state) {
    eng::Director::reset();
    eng::Director* director = eng::Director::getInstance();
    eng::Scene* scene = eng::Scene::create();
    director->runWithScene(scene);
    for (int i = 0; i < 300; ++i) {
        eng::Node* node = eng::Node::create();
        scene->addChild(node, i % 3);
        node->runAction(eng::RepeatForever::create(eng::RotateBy::create(1.0f + 0.01f * float(i), 360.0f)));
    }
    long calls = 0;
    for (int i = 0; i < 20; ++i) {
        scene->schedule([&calls](float) { ++calls; }, 0.00125f, "step" + std::to_string(i));
    }
    director->stepFrame(1.0f / 60);  // shows the scene, drains the creation autoreleases
    for (auto _ : state) {
        director->stepFrame(1.0f / 60);
    }
    benchmark::DoNotOptimize(calls);
    state.counters["timer_calls_per_frame"] =
        benchmark::Counter(double(calls) / double(state.iterations() + 1));
    eng::Director::reset();
}
BENCHMARK(BM_EngineFrame_300Rotations_20FastTimers)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

namespace {

// Touches that begin and never end (a recording of a stuck finger, a flood from a broken
// driver): each dispatch must find its touch in constant time, so n of them cost linear time.
// Reported per touch; with Complexity the fit should say O(N).
void BM_TouchesThatNeverEnd(benchmark::State& state) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        eng::Director::reset();
        eng::Director* director = eng::Director::getInstance();
        eng::Scene* scene = eng::Scene::create();
        director->runWithScene(scene);
        auto* listener = eng::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
        listener->onTouchMoved = [](eng::Touch*, eng::Event*) {};
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
        director->stepFrame(1.0f / 60);
        eng::EventDispatcher* dispatcher = director->getEventDispatcher();
        state.ResumeTiming();
        for (int id = 0; id < count; ++id) {
            dispatcher->dispatchTouch(eng::EventDispatcher::TouchPhase::Began, id, eng::Vec2(10, 10));
            dispatcher->dispatchTouch(eng::EventDispatcher::TouchPhase::Moved, id / 2, eng::Vec2(11, 11));
        }
    }
    state.SetComplexityN(count);
    state.counters["touches"] = count;
    eng::Director::reset();
}
BENCHMARK(BM_TouchesThatNeverEnd)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
