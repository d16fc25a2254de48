/*
 * Holds one process-wide factory pointer and, while it is null, hands out a single database
 * factory whose settings are loaded on first use.
 */
#include "framework/data/ServerFactory.h"

#include "framework/data/SqlServerFactory.h"

namespace {

IServerFactory*& chosenFactory() {
    static IServerFactory* factory = nullptr;
    return factory;
}

}  // namespace

IServerFactory* IServerFactory::defaultFactory() {
    if (IServerFactory* f = chosenFactory()) return f;
    static TSqlServerFactory database(TConnectionSettings::load());
    return &database;
}

void IServerFactory::setDefaultFactory(IServerFactory* factory) {
    chosenFactory() = factory;
}
