# Run by quiltmere_stage_runtime. Targets that share a folder finish at the same time, hence the lock.
file(LOCK "${LOCK}")
file(COPY "${FROM}/" DESTINATION "${TO}" NO_SOURCE_PERMISSIONS)
