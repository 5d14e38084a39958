// Reading parsed JSON safely: own members only.
export { isJsonObject, ownField, type JsonObject } from "./own-field";
