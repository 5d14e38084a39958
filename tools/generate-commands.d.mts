export declare const commandListPath: string;
export declare const defaultTsOutput: string;
export declare function writeTsTable(path?: string): void;
export declare function writeCppTable(path: string): void;
export interface ListedCommand {
  name: string;
  args?: { key: string; type: string }[];
  body?: "raw";
  headers?: string[];
  state: string | null;
  runs: string;
  answer: string;
}
export declare function readCommandList(path?: string): ListedCommand[];
export declare function checkCommandList(list: unknown): ListedCommand[];
export declare function cppTable(commands: ListedCommand[]): string;
export declare function tsTable(commands: ListedCommand[]): string;
