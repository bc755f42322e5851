#pragma once
// A bonus candy lying on a platform segment; collected by a ball standing on that segment, it adds
// one candy to the player's purse "Gun". Its picture is drawn from the 27 bonus pictures when it
// is created and again every time it returns to the pool, so a reused candy shows a newly drawn
// one. (Each draw takes a number from the one random source: the rows a seeded run lays out thus
// also depend on how many candies the pool already held, which is the same for every run from
// launch.) Anchor (0.5, 0.5): the position is its centre. Pooled in Object_Pool<Candy>. Game
// thread only.
#include "game/Object_Game.h"

class Candy : public Object_Game {
public:
    static constexpr int kPictureCount = 27;  // frames "bonus (1).png" .. "bonus (27).png"

    static Candy* create();

    void getDefaultVariable() override;
    void removeFromAnyArrayRelated() override;
    void pushToPool() override;

    void setup(eng::Vec2 position) { setPosition(position); }

    // Number of the picture shown (1..27), for inspection.
    int getPictureNumber() const { return pictureNumber_; }

protected:
    void directorRebuilt() override;  // the picture drawn last, from the new caches

private:
    void drawPicture();
    void showPicture();
    int pictureNumber_ = 0;
};
