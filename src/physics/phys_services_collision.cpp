#include "physics/phys_services_collision.h"

#include "zk/physics/include/collision/contact_point_info.h"
#include "zk/physics/include/phys_assert.h"

// The largest bounce speed of any contact, units per second.
#define PHYS_MAX_RESTITUTION_VEL 3400.0f
// The default surface: no surface-type pair table entry is known without game objects.
#define PHYS_DEFAULT_FRICTION 1.0f
#define PHYS_DEFAULT_BOUNCE 0.0f

void contact_point_info_check(const contact_point_info *cpi)
{
    PHYS_ASSERT(cpi->m_fric_coef >= 0.0f, "m_fric_coef >= 0.0f");
    PHYS_ASSERT(cpi->m_bounce_coef <= 1.0f && cpi->m_bounce_coef >= 0.0f, "m_bounce_coef <= 1.0f && m_bounce_coef >= 0.0f");
    PHYS_ASSERT(cpi->m_max_restitution_vel >= 0.0f, "m_max_restitution_vel >= 0.0f");
}

void Phys_ContactInfoCallback(contact_point_info *cpi, phys_collision_pair *)
{
    cpi->m_fric_coef = PHYS_DEFAULT_FRICTION;
    cpi->m_bounce_coef = PHYS_DEFAULT_BOUNCE;
    cpi->m_max_restitution_vel = PHYS_MAX_RESTITUTION_VEL;
    cpi->m_flags = (cpi->m_flags & ~0xFu) | 0x10u;
    contact_point_info_check(cpi);
}

void Phys_CollisionPass()
{
}
