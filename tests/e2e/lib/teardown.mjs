// Stops what a test file started, newest first, even when a step fails.
export class Teardown {
  #stops = [];

  add(resource) {
    this.#stops.push(() => resource.stop());
    return resource;
  }

  async run() {
    const failures = [];
    for (const stop of this.#stops.splice(0).reverse()) {
      try {
        await stop();
      } catch (error) {
        failures.push(error);
      }
    }
    if (failures.length) throw new AggregateError(failures, 'teardown failed');
  }
}
