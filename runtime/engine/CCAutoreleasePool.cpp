/*
 * Defers releases: a pool remembers objects and releases each entry once when it is cleared.
 * CCPoolManager stacks the pools, files new objects in the top one and drains that one in pop().
 * Adding takes no new reference; the pool takes over the one its caller gives up.
 */
#include "runtime/engine/CCAutoreleasePool.h"

#include <algorithm>

NS_CC_BEGIN

void CCAutoreleasePool::addObject(CCObject* object) {
    m_objects.push_back(object);
    ++object->m_uAutoReleaseCount;
}

void CCAutoreleasePool::removeObject(CCObject* object) {
    std::erase(m_objects, object);
    // During clear() the entries sit in its local batch, so they are nulled there as well;
    // otherwise an object listed twice could be released after its end. Nulling rather than
    // erasing keeps that loop's iteration valid.
    if (m_draining)
        std::replace(m_draining->begin(), m_draining->end(), object, static_cast<CCObject*>(nullptr));
}

bool CCAutoreleasePool::contains(const CCObject* object) const {
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

void CCAutoreleasePool::clear() {
    // Objects autoreleased while draining (by destructors) stay for the next drain.
    std::vector<CCObject*> batch;
    batch.swap(m_objects);
    m_draining = &batch;
    for (CCObject*& o : batch) {
        if (!o) continue;
        CCObject* obj = o;
        o = nullptr;
        --obj->m_uAutoReleaseCount;
        obj->release();
    }
    m_draining = nullptr;
}

CCPoolManager* CCPoolManager::sharedPoolManager() {
    static CCPoolManager* manager = new CCPoolManager();
    return manager;
}

CCPoolManager::CCPoolManager() {
    m_pools.push_back(new CCAutoreleasePool());
}

CCAutoreleasePool* CCPoolManager::getCurReleasePool() {
    return m_pools.back();
}

void CCPoolManager::push() {
    m_pools.push_back(new CCAutoreleasePool());
}

void CCPoolManager::pop() {
    ++m_drains;
    m_pools.back()->clear();
    // The bottom pool is drained but kept, so getCurReleasePool() still has one to return.
    if (m_pools.size() > 1) {
        delete m_pools.back();
        m_pools.pop_back();
    }
}

void CCPoolManager::finalize() {
    for (auto it = m_pools.rbegin(); it != m_pools.rend(); ++it) (*it)->clear();
}

void CCPoolManager::addObject(CCObject* object) {
    getCurReleasePool()->addObject(object);
}

void CCPoolManager::removeObject(CCObject* object) {
    for (CCAutoreleasePool* pool : m_pools) pool->removeObject(object);
}

NS_CC_END
